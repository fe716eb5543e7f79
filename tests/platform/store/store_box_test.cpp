// Boxes over the database: reads and writes, keys, change signals, logical changes, opening.
#include "test_records.h"

#include "platform/store/store.h"
#include "platform/store/store_error.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::Box;
using platform::BoxEvent;
using platform::Store;
using platform::StoreError;
using platform::StoreKey;
using platform::StoreValue;
using storetest::Note;

namespace {

// Checks the store through its public calls, against a real database in a folder set up for each
// test. A test opens a store with two record adapters registered, gets boxes from it by name, and
// changes them directly or through a batch. To tell what reached the disk from what a box holds in
// memory, many tests release the store and open the same folder again. The release has to come
// first, because a folder admits one store at a time. The shared logger collects what the store
// reports, so tests can also count errors.
class StoreBoxes : public ::testing::Test {
protected:
    // Registers the adapters before it returns, so before a box is opened. The order matters
    // because a box opened without the adapter of a stored record leaves that entry out. Calling
    // this while another store holds the folder throws StoreError.
    std::unique_ptr<Store> openStore() {
        auto store = Store::open(folder, log);
        store->registerAdapter(std::make_unique<storetest::NoteAdapter>());
        store->registerAdapter(std::make_unique<storetest::DirectionAdapter>());
        return store;
    }

    // GoogleTest builds a new fixture object for each test, so this initializer runs again every
    // time. The last path part is only appended here: opening the store has to create it, and the
    // tests that need the folder earlier call mkpath themselves.
    QString folder = testsupport::freshDir(QStringLiteral("store")) + QStringLiteral("/persist");
    // A fixture member, so it outlives the stores, which are locals of the test bodies.
    storetest::RecordingLogger log;
};

// Keeps the order of box.keys() and skips text keys, so comparing the result with a vector checks
// the order as well as the set of keys.
std::vector<long long> integerKeys(const Box& box) {
    std::vector<long long> keys;
    for (const auto& key : box.keys()) {
        if (key.isInteger()) {
            keys.push_back(key.integer());
        }
    }
    return keys;
}

TEST_F(StoreBoxes, ValuesOfEveryKindSurviveReopening) {
    // The integer key 7 is written last on purpose of the order check below: it must come back
    // first. The null under last_credentials is an entry like the others and counts towards the
    // length.
    const std::vector<std::pair<StoreKey, StoreValue>> entries = {
        {"awaySecs", StoreValue(320)},
        {"presence", StoreValue(true)},
        {"ratio", StoreValue(0.25)},
        {"lang", StoreValue("ru")},
        {"proxies", StoreValue(StoreValue::List{StoreValue("p1"), StoreValue("p2")})},
        {"devices", StoreValue(StoreValue::Map{{QStringLiteral("capture"), StoreValue("Mic")}})},
        {"when", StoreValue(platform::StoreDateTime{1700000000123, false})},
        {"note", StoreValue::record(Note{QStringLiteral("t"), 2, {QStringLiteral("x")}})},
        {"last_credentials", StoreValue()},
        {7, StoreValue("seven")},
    };
    {
        auto store = openStore();
        Box& box = store->openBox(QStringLiteral("settings"));
        ASSERT_TRUE(box.putAll(entries));
    }
    auto store = openStore();
    Box& box = store->openBox(QStringLiteral("settings"));
    EXPECT_EQ(box.length(), static_cast<int>(entries.size()));
    for (const auto& [key, value] : entries) {
        SCOPED_TRACE(key.describe().toStdString());
        // Presence is checked apart from the value because one entry holds null.
        EXPECT_TRUE(box.containsKey(key));
        EXPECT_TRUE(box.get(key) == value);
    }
    // The second argument is the fallback for a key that is not in the box.
    EXPECT_TRUE(box.get("absent", StoreValue(3)) == StoreValue(3));
    // Integer keys come first, then texts in order.
    EXPECT_EQ(box.keys().front(), StoreKey(7));
    EXPECT_EQ(box.keys()[1], StoreKey("awaySecs"));
    EXPECT_EQ(log.count(platform::LogLevel::error), 0) << log.all().toStdString();
}

TEST_F(StoreBoxes, DeleteClearAndValues) {
    auto store = openStore();
    Box& box = store->openBox(QStringLiteral("user_subs"));
    ASSERT_TRUE(box.put("a", StoreValue(1)));
    ASSERT_TRUE(box.put("b", StoreValue(2)));
    ASSERT_TRUE(box.put("a", StoreValue(3)));
    EXPECT_EQ(box.length(), 2);
    // Writing "a" again replaces 1 with 3 instead of adding an entry. Values follow key order, so
    // "a" gives 3 first and "b" gives 2 second.
    EXPECT_TRUE(box.values() == (std::vector<StoreValue>{StoreValue(3), StoreValue(2)}));
    EXPECT_EQ(box.entries().begin()->first, StoreKey("a"));
    ASSERT_TRUE(box.deleteKey("a"));
    // Deleting a key that was never there counts as success.
    ASSERT_TRUE(box.deleteKey("never-there"));
    EXPECT_FALSE(box.containsKey("a"));
    EXPECT_EQ(box.length(), 1);
    ASSERT_TRUE(box.clear());
    EXPECT_TRUE(box.isEmpty());
    store.reset();
    // The temporary store lives until the end of the full expression, so the box is still valid
    // when isEmpty runs.
    EXPECT_TRUE(openStore()->openBox(QStringLiteral("user_subs")).isEmpty());
}

// The next key comes from a counter that is stored with the box, not from the highest key present.
// After 0, 1 and 2, deleting 2 still gives 3. The counter only moves up, through deletes, clear
// and restarts.
TEST_F(StoreBoxes, IntegerKeysAreNeverReusedAfterDeleteOrReopen) {
    {
        auto store = openStore();
        Box& box = store->openBox(QStringLiteral("chat-messages"));
        EXPECT_EQ(box.add(StoreValue("m0")), 0);
        EXPECT_EQ(box.add(StoreValue("m1")), 1);
        EXPECT_EQ(box.add(StoreValue("m2")), 2);
        ASSERT_TRUE(box.deleteKey(2));
        EXPECT_EQ(box.add(StoreValue("m3")), 3);
        ASSERT_TRUE(box.deleteKey(3));
        // A key chosen by the caller moves the counter too: storing 10 makes 11 the next key, even
        // though 10 is deleted straight away.
        ASSERT_TRUE(box.put(10, StoreValue("explicit")));
        ASSERT_TRUE(box.deleteKey(10));
    }
    {
        // The highest keys were deleted before the restart; they still are not handed out again.
        auto store = openStore();
        Box& box = store->openBox(QStringLiteral("chat-messages"));
        EXPECT_EQ(integerKeys(box), (std::vector<long long>{0, 1}));
        EXPECT_EQ(box.add(StoreValue("m11")), 11);
        // Clearing removes the entries but leaves the counter alone, so the next key is 12 and not
        // 0.
        ASSERT_TRUE(box.clear());
        EXPECT_EQ(box.add(StoreValue("m12")), 12);
        // Each box counts on its own.
        EXPECT_EQ(store->openBox(QStringLiteral("auth-plain")).add(StoreValue("x")), 0);
    }
    auto store = openStore();
    EXPECT_EQ(store->openBox(QStringLiteral("chat-messages")).add(StoreValue("m13")), 13);
}

TEST_F(StoreBoxes, ChangesAreSignalledPerBoxAndPerKey) {
    auto store = openStore();
    Box& box = store->openBox(QStringLiteral("settings"));
    Box& other = store->openBox(QStringLiteral("codecs"));
    QObject context;
    std::vector<BoxEvent> all;
    std::vector<BoxEvent> lang;
    box.watch(&context, [&](const BoxEvent& event) { all.push_back(event); });
    // The key list narrows the watcher to those keys. Of the changes below it gets the put and the
    // first delete of "lang", but neither change of "logLevel".
    box.watch(&context, [&](const BoxEvent& event) { lang.push_back(event); }, {"lang", "awaySecs"});

    ASSERT_TRUE(box.put("lang", StoreValue("en")));
    ASSERT_TRUE(box.put("logLevel", StoreValue(4)));
    ASSERT_TRUE(other.put("lang", StoreValue("other box")));
    ASSERT_TRUE(box.deleteKey("lang"));
    ASSERT_TRUE(box.deleteKey("lang")); // nothing left to delete: no event
    ASSERT_TRUE(box.clear());           // removes logLevel

    // The four are the put of "lang", the put of "logLevel", the delete of "lang", and the delete
    // that clear reports for "logLevel". ASSERT stops the test here on a wrong count, before the
    // vector is indexed.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].boxName, QStringLiteral("settings"));
    EXPECT_EQ(all[0].key, StoreKey("lang"));
    EXPECT_TRUE(all[0].value == StoreValue("en"));
    EXPECT_FALSE(all[0].deleted);
    EXPECT_EQ(all[1].key, StoreKey("logLevel"));
    EXPECT_TRUE(all[2].deleted);
    EXPECT_EQ(all[3].key, StoreKey("logLevel"));
    EXPECT_TRUE(all[3].deleted);
    ASSERT_EQ(lang.size(), 2u);
    EXPECT_FALSE(lang[0].deleted);
    EXPECT_TRUE(lang[1].deleted);

    // A listener that writes again sees the box already holding the change it was told about.
    QObject second;
    int seen = 0;
    // The put of "ping" calls this once. The nested put of "pong" calls it again before the outer
    // put returns, which makes seen 2. The key check keeps the listener from writing without end.
    box.watch(&second, [&](const BoxEvent& event) {
        ++seen;
        EXPECT_TRUE(box.get(event.key) == event.value);
        if (event.key == StoreKey("ping")) {
            EXPECT_TRUE(box.put("pong", StoreValue(true)));
        }
    });
    ASSERT_TRUE(box.put("ping", StoreValue(true)));
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(box.get("pong") == StoreValue(true));
}

TEST_F(StoreBoxes, QueuedWatchersGetTheEventOnTheNextLoopTurn) {
    auto store = openStore();
    Box& box = store->openBox(QStringLiteral("settings"));
    QObject context;
    std::vector<BoxEvent> events;
    // With a queued connection the put only posts the event. The list is still empty after put
    // returns and fills when processEvents runs the loop.
    box.watch(
        &context, [&](const BoxEvent& event) { events.push_back(event); }, {"lang"}, Qt::QueuedConnection);
    ASSERT_TRUE(box.put("lang", StoreValue("en")));
    EXPECT_TRUE(events.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].value == StoreValue("en"));
}

// A batch is applied as one unit: a value or key that cannot be stored undoes the valid puts
// beside it, and watchers hear nothing of it. The counter for added keys is the exception, as a
// failed change still uses up its key.
TEST_F(StoreBoxes, LogicalChangeLandsWholeOrNotAtAll) {
    struct Unregistered {};
    auto store = openStore();
    Box& chats = store->openBox(QStringLiteral("chats"));
    Box& messages = store->openBox(QStringLiteral("chat-messages"));
    ASSERT_TRUE(chats.put("1-alice", StoreValue("old")));
    QObject context;
    int events = 0;
    chats.watch(&context, [&](const BoxEvent&) { ++events; });

    // One value cannot be written: nothing of the change lands, also not the added message.
    const bool failed = store->write([&](platform::StoreBatch& batch) {
        // The key is handed out while the batch is being filled, so another entry of the same
        // change can refer to the new message before it is written.
        const auto key = batch.add(messages, StoreValue("hello"));
        batch.put(chats, "1-alice", StoreValue(StoreValue::List{StoreValue(static_cast<long long>(*key))}));
        batch.put(chats, "bad", StoreValue::record(Unregistered{}));
    });
    EXPECT_FALSE(failed);
    EXPECT_FALSE(store->lastError().isEmpty());
    EXPECT_EQ(log.count(platform::LogLevel::error, QStringLiteral("cannot be written")), 1);
    EXPECT_TRUE(chats.get("1-alice") == StoreValue("old"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(events, 0);

    // An invalid key also stops the whole change.
    EXPECT_FALSE(store->write([&](platform::StoreBatch& batch) {
        batch.put(chats, "1-alice", StoreValue("new"));
        batch.put(chats, QString(256, 'k'), StoreValue(1));
    }));
    // A single put obeys the same key rules and reports a negative key by returning false, without
    // throwing.
    EXPECT_FALSE(chats.put(-1, StoreValue(1)));
    EXPECT_TRUE(chats.get("1-alice") == StoreValue("old"));

    std::optional<std::int64_t> added;
    ASSERT_TRUE(store->write([&](platform::StoreBatch& batch) {
        added = batch.add(messages, StoreValue("hello"));
        batch.put(chats, "1-alice", StoreValue("new"));
    }));
    // The failed change took key 0; it stays unused.
    EXPECT_EQ(added, 1);
    // Only chats is watched, so the message added by the same change is not counted. The two
    // failed changes before it raised no event either.
    EXPECT_EQ(events, 1);
    store.reset();
    auto reopened = openStore();
    EXPECT_TRUE(reopened->openBox(QStringLiteral("chats")).get("1-alice") == StoreValue("new"));
    EXPECT_TRUE(reopened->openBox(QStringLiteral("chat-messages")).get(1) == StoreValue("hello"));
}

// A link list stores keys, not records. The messages get keys 0, 1 and 2; after 1 is deleted the
// list still holds three keys, but resolving it yields two records in the order of the links.
TEST_F(StoreBoxes, LinkListsSkipRecordsThatNoLongerExist) {
    auto store = openStore();
    Box& messages = store->openBox(QStringLiteral("chat-messages"));
    Box& chats = store->openBox(QStringLiteral("chats"));
    std::vector<StoreKey> keys;
    for (const char* text : {"one", "two", "three"}) {
        keys.emplace_back(
            static_cast<long long>(*messages.add(StoreValue::record(Note{QString::fromUtf8(text), 0, {}}))));
    }
    ASSERT_TRUE(chats.put("1-alice", StoreValue(messages.linkList(keys))));
    ASSERT_TRUE(messages.deleteKey(keys[1]));
    store.reset();

    auto reopened = openStore();
    Box& chatsAgain = reopened->openBox(QStringLiteral("chats"));
    // The links are read before their box is open: they resolve once it is.
    const auto links = chatsAgain.get("1-alice").toLinkList();
    EXPECT_EQ(links.keys.size(), 3u);
    // Resolving links into a box that is not open gives an empty result, not an error, and does
    // not open the box.
    EXPECT_TRUE(reopened->resolve(links).empty());
    reopened->openBox(QStringLiteral("chat-messages"));
    const auto records = reopened->resolve(links);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].toRecord<Note>().title, QStringLiteral("one"));
    EXPECT_EQ(records[1].toRecord<Note>().title, QStringLiteral("three"));
}

TEST_F(StoreBoxes, BoxesThatCannotBeOpenedSayWhy) {
    auto store = openStore();
    store->openBox(QStringLiteral("plain"));
    // This box and the plain one stay open while the cases run, which is what the two "already
    // open" messages depend on.
    store->openEncryptedBox(QStringLiteral("auth_data"), QByteArray(32, 'k'));
    const struct {
        const char* name;
        std::function<void()> open;
        const char* message;
    } cases[] = {
        {"empty name", [&] { store->openBox(QString()); }, "is not valid"},
        {"upper case", [&] { store->openBox(QStringLiteral("Settings")); }, "is not valid"},
        {"path in name", [&] { store->openBox(QStringLiteral("../x")); }, "is not valid"},
        {"encrypted box without key", [&] { store->openBox(QStringLiteral("auth_data")); },
         "already open with"},
        {"plain box with key", [&] { store->openEncryptedBox(QStringLiteral("plain"), QByteArray(32, 'k')); },
         "already open without"},
        {"short key", [&] { store->openEncryptedBox(QStringLiteral("other"), QByteArray(16, 'k')); },
         "32 bytes"},
    };
    // Each case has to throw StoreError with its own fragment in the message, so a refusal for
    // another reason also fails the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.open();
            ADD_FAILURE() << "opened";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << error.what();
        }
    }
    store.reset();
    // Nothing is open yet in the new store, so these refusals come from what is on disk: an
    // encrypted box needs its key, and a plain box does not accept one.
    auto reopened = openStore();
    EXPECT_THROW(reopened->openBox(QStringLiteral("auth_data")), StoreError);
    EXPECT_THROW(reopened->openEncryptedBox(QStringLiteral("plain"), QByteArray(32, 'k')), StoreError);
}

TEST_F(StoreBoxes, OneStoreAtATimePerFolder) {
    auto store = openStore();
    try {
        openStore();
        ADD_FAILURE() << "opened twice";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("in use by another process"))) << error.what();
    }
    store.reset();
    // The temporary store is destroyed at once. It can open because the first store was released
    // on the line before.
    EXPECT_NO_THROW(openStore());
}

TEST_F(StoreBoxes, AClosedStoreKeepsWhatItReadRefusesChangesAndFreesTheFolder) {
    auto store = openStore();
    Box& box = store->openBox(QStringLiteral("settings"));
    ASSERT_TRUE(box.put(QStringLiteral("lang"), QStringLiteral("ru")));
    store->close();
    // Closing twice is allowed and changes nothing.
    store->close();
    EXPECT_TRUE(store->isClosed());
    EXPECT_EQ(box.get(QStringLiteral("lang")).toText(), QStringLiteral("ru"));
    // The refused put must leave the value in memory alone too, or the box would show text that
    // was never stored.
    EXPECT_FALSE(box.put(QStringLiteral("lang"), QStringLiteral("en")));
    EXPECT_EQ(box.get(QStringLiteral("lang")).toText(), QStringLiteral("ru")) << "a refused change shows";
    EXPECT_THROW(store->openBox(QStringLiteral("codecs")), StoreError);
    // Another process may take the folder now, and finds what was written before the close.
    auto next = openStore();
    EXPECT_EQ(next->openBox(QStringLiteral("settings")).get(QStringLiteral("lang")).toText(),
              QStringLiteral("ru"));
}

TEST_F(StoreBoxes, DatabaseThatIsNoDatabaseIsAClearError) {
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + Store::databaseFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file needs content that lacks the SQLite header. SQLite takes an empty file for a new
    // database, so that would not give this error.
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        openStore();
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("not a database"))) << error.what();
    }
}

TEST_F(StoreBoxes, UnreadableValuesAreLeftOutAndTheBoxStillOpens) {
    {
        auto store = openStore();
        Box& box = store->openBox(QStringLiteral("settings"));
        ASSERT_TRUE(box.put("note", StoreValue::record(Note{QStringLiteral("t"), 1, {}})));
        ASSERT_TRUE(box.put("plain", StoreValue(1)));
    }
    // Without the note adapter the record cannot be read.
    auto store = Store::open(folder, log);
    // The box opens even though one entry cannot be decoded. That entry is missing from the box,
    // the readable one stays, and the error is logged exactly once.
    Box& box = store->openBox(QStringLiteral("settings"));
    EXPECT_FALSE(box.containsKey("note"));
    EXPECT_TRUE(box.get("plain") == StoreValue(1));
    EXPECT_EQ(log.count(platform::LogLevel::error, QStringLiteral("No adapter is registered for type id 9")),
              1);
}

TEST_F(StoreBoxes, FolderAndFilesArePrivate) {
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    {
        auto store = openStore();
        ASSERT_TRUE(store->openBox(QStringLiteral("settings")).put("a", StoreValue(1)));
        // The files are checked while the store is open, since SQLite normally removes the WAL
        // file when the last connection closes. The folder was set to 0755 beforehand, so opening
        // must tighten an existing folder and not only create new ones with the right mode.
        const struct {
            QString path;
            mode_t mode;
        } expected[] = {
            {folder, 0700},
            {folder + QStringLiteral("/store.sqlite"), 0600},
            {folder + QStringLiteral("/store.sqlite-wal"), 0600},
            {folder + QStringLiteral("/store.lock"), 0600},
        };
        // The WAL index is in the connection's memory (exclusive locking): no shared-memory file.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/store.sqlite-shm")));
        for (const auto& e : expected) {
            SCOPED_TRACE(e.path.toStdString());
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(e.path).constData(), &info), 0);
            // The mask drops the file type bits, so only the permissions are compared.
            EXPECT_EQ(info.st_mode & 0777, e.mode);
        }
    }
}

} // namespace
