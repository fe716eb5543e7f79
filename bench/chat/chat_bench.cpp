// The chat store and the chat window against their baselines, measured in one run:
// - storing one incoming message (message, chat record and unread list in one transaction)
//   next to a raw SQLite insert of the same message bytes, one transaction each;
// - 10,000 incoming messages in a row into one chat: the first and the last thousand's mean;
// - opening a chat of 100 and of 10,000 stored messages: load, the hand-over as the start
//   request's JSON, the page and its first paint; with the process's RSS after the paint;
// - the signed-out start of the main window on a store holding 100,000 chat messages next to
//   the start on an empty store.
#include "platform/json/ordered_json.h"

#include "platform/async/qt_timer_factory.h"
#include "platform/json/json_text.h"
#include "platform/log/logger.h"
#include "platform/state/state.h"
#include "platform/store/store.h"
#include "platform/store/store_key_provider.h"
#include "platform/windows/window_hub.h"
#include "support/ratio_reporter.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/main_store.h"
#include "talvano/main/start_environment.h"
#include "talvano/models/chat_message.h"
#include "talvano/models/chat_state.h"
#include "talvano/models/unread_chat.h"
#include "talvano/pages/chat/chat_page.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/chat_store_providers.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same text is the chat's id, the author id of each message and, in seedChat, the start of the
// record's key; the contact in BM_OpenChat carries it as the number 42.
const QString chatId = QStringLiteral("42");

// Builds the same message for the same number: i = 3 gives the id "m3" and the time 1700000003000,
// so ids stay distinct and the times rise by one second per message.
talvano::SipMessage incoming(std::int64_t i) {
    talvano::ChatKitMessage shown;
    shown.authorId = chatId;
    shown.authorFirstName = QStringLiteral("Ann");
    shown.createdAt = 1700000000000 + i * 1000;
    shown.id = QStringLiteral("m%1").arg(i);
    shown.text = QStringLiteral("Message number %1 of a long chat with a colleague").arg(i);
    return talvano::SipMessage::make(QDateTime::fromMSecsSinceEpoch(*shown.createdAt), shown,
                                     talvano::MessageType::remote);
}

std::shared_ptr<talvano::AuthorizationData> session() {
    auto s = std::make_shared<talvano::AuthorizationData>();
    s->userId = 11;
    s->userName = QStringLiteral("100");
    s->userDisplayName = QStringLiteral("User 100");
    s->domainName = QStringLiteral("demo.example");
    return s;
}

// Registers the adapters before a box is opened, and opens both boxes because seedChat
// dereferences the result of box() unchecked. Callers declare the logger ahead of the store, so it
// is destroyed after it.
std::unique_ptr<platform::Store> openChatStore(const QString& folder, platform::Logger& log) {
    auto store = platform::Store::open(folder, log);
    talvano::registerMainStoreAdapters(*store);
    store->openBox(QStringLiteral("chats"));
    store->openBox(QStringLiteral("chat-messages"));
    return store;
}

// `count` messages of one chat of user 100, stored as the chat store stores them, in one go.
void seedChat(const QString& folder, int count) {
    platform::NullLogger log;
    // The store is local, so it is closed on return, before BM_OpenChat or the started application
    // opens the same folder.
    auto store = openChatStore(folder, log);
    platform::Box& messages = *store->box(QStringLiteral("chat-messages"));
    platform::Box& chats = *store->box(QStringLiteral("chats"));
    talvano::ChatState record;
    record.id = chatId;
    // The list comes from the messages box, since the keys collected below are keys of that box.
    record.persistentMessageHistory = messages.linkList();
    store->write([&](platform::StoreBatch& batch) {
        for (int i = 1; i <= count; ++i) {
            talvano::SipMessage message = incoming(i);
            message.messageSeq = i;
            // The key given by add() is the record's only link to the message, so each one is
            // appended in message order.
            const auto key = batch.add(messages, platform::StoreValue::record(message));
            record.persistentMessageHistory->keys.emplace_back(static_cast<long long>(*key));
        }
        // Put after the loop, when the record holds all its links; with a count of 100 it is
        // written once with 100 keys, not rewritten for each message.
        batch.put(chats, chatId + QStringLiteral("-100@demo.example"), platform::StoreValue::record(record));
    });
}

// The main window's chat store of user 100 over `store`.
struct SignedIn {
    // The container is built from the logger and the timers, so they are declared first and
    // outlive it. The store is only borrowed through a pointer and has to outlive the whole
    // struct.
    platform::NullLogger log;
    platform::QtTimerFactory timers{log};
    platform::ProviderContainer container;

    explicit SignedIn(platform::Store& store)
        : container(log, timers,
                    {talvano::chatStoreBoxesProvider.overrideWithValue(
                        talvano::ChatStoreBoxes{&store, nullptr, nullptr})}) {
        // The session is set before chats() can be called, so the notifier is first reached with
        // user 100 already signed in.
        container.notifier(talvano::authorizationDataProvider).setState(session());
    }
    talvano::ChatsNotifier& chats() { return container.notifier(talvano::chatsProvider); }
};

void BM_StoreIncomingMessage(benchmark::State& state) {
    QTemporaryDir root;
    platform::NullLogger log;
    auto store = openChatStore(root.path() + QStringLiteral("/persist"), log);
    SignedIn main(*store);
    std::int64_t i = 0;
    for (auto _ : state) {
        // waitFor blocks until the coroutine has finished, so the time covers the whole awaited
        // store operation. The number is raised first, which makes the first message 1 and each
        // later one new to the chat.
        benchmark::DoNotOptimize(QCoro::waitFor(main.chats().newChatMessage(chatId, incoming(++i))));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RawInsertOfTheSameBytes(benchmark::State& state) {
    QTemporaryDir root;
    platform::NullLogger log;
    // This store only turns records into bytes; the rows go to the separate database below.
    auto encoder = platform::Store::open(root.path() + QStringLiteral("/encoder"), log);
    talvano::registerMainStoreAdapters(*encoder);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(root.path() + QStringLiteral("/raw.sqlite")).constData(), &db);
    // With a write-ahead log and synchronous=NORMAL, a commit appends to the log without syncing
    // it to disk each time, so the loop mostly measures SQLite's own work. WITHOUT ROWID keeps the
    // rows in the primary key's tree, with no second index to update.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE entries (box INTEGER NOT NULL, key_kind INTEGER NOT NULL,"
                 " int_key INTEGER NOT NULL, text_key TEXT NOT NULL, value BLOB NOT NULL,"
                 " PRIMARY KEY (box, key_kind, int_key, text_key)) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries VALUES (1, 0, ?1, '', ?2)", -1, &insert, nullptr);
    std::int64_t i = 0;
    for (auto _ : state) {
        talvano::SipMessage message = incoming(++i);
        message.messageSeq = i;
        // Building and encoding the message happen inside the timed loop, so the baseline's time
        // holds them as well as the insert.
        const QByteArray bytes = encoder->encode(platform::StoreValue::record(message));
        // IMMEDIATE takes the write lock at the start of the transaction instead of at the first
        // write.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(insert, 1, i);
        // SQLITE_STATIC makes SQLite read the buffer in place; bytes lives to the end of the
        // iteration, past the step that reads it.
        sqlite3_bind_blob(insert, 2, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        // A stepped statement has to be reset before it takes new bindings; without this the next
        // iteration's binds would be refused.
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

// 10,000 incoming messages in a row into one chat, each timed: what the last thousand cost next
// to the first thousand says whether a message's cost grows with the chat.
void BM_IncomingFloodIntoOneChat(benchmark::State& state) {
    constexpr int count = 10000;
    constexpr int slice = 1000;
    double firstUs = 0;
    double lastUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir root;
        platform::NullLogger log;
        auto store = openChatStore(root.path() + QStringLiteral("/persist"), log);
        SignedIn main(*store);
        (void)main.chats().chat(chatId);
        state.ResumeTiming();
        std::vector<double> us;
        // Room for all samples is taken up front, so the vector does not reallocate during the
        // run.
        us.reserve(count);
        for (int i = 1; i <= count; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(QCoro::waitFor(main.chats().newChatMessage(chatId, incoming(i))));
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        state.PauseTiming();
        firstUs = 0;
        lastUs = 0;
        // One loop sums both ends: i = 0 takes samples 0 and 9000, i = 999 takes 999 and 9999. The
        // slices stay apart as long as count is at least twice slice.
        for (int i = 0; i < slice; ++i) {
            firstUs += us[static_cast<std::size_t>(i)];
            lastUs += us[static_cast<std::size_t>(count - slice + i)];
        }
        firstUs /= slice;
        lastUs /= slice;
        state.ResumeTiming();
    }
    state.counters["first1000_us"] = firstUs;
    state.counters["last1000_us"] = lastUs;
    state.counters["last_to_first"] = firstUs > 0 ? lastUs / firstUs : 0;
}

// Reads the resident size as the kernel reports it in kB, so 51200 becomes 50 MiB. Gives 0 when
// the file cannot be read or has no such entry.
double rssMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        // Drops the rest of the line, so the next read starts at the following line's key and not
        // at a value.
        status.ignore(4096, '\n');
    }
    return 0;
}

void BM_OpenChat(benchmark::State& state, int count) {
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/persist");
    seedChat(folder, count);
    platform::NullLogger log;
    auto store = openChatStore(folder, log);
    talvano::Contact ann;
    ann.id = 42;
    ann.contactType = talvano::ContactType::domainUsers;
    ann.displayName = QStringLiteral("Ann Lee");
    ann.name = QStringLiteral("201");
    double pageMiB = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // A new container in each iteration keeps a chat already loaded by the last one from being
        // reused. It is built after t0, so load_ms includes it.
        SignedIn main(*store);
        // Load: the chat from its record and the messages it links.
        const talvano::ChatState& loaded = main.chats().chat(chatId).state();
        const auto t1 = std::chrono::steady_clock::now();
        // The hand-over: the start request's JSON, read back in the chat window.
        const auto json = loaded.toJson();
        // The h points split the hand-over between t1 and t2 into four steps without gaps: with t1
        // = 10, h1 = 12, h2 = 15, h3 = 19 and t2 = 24 the steps are 2, 3, 4 and 5, and handover_ms
        // is 14.
        const auto h1 = std::chrono::steady_clock::now();
        const QString request = platform::dumpJsonText(json);
        const auto h2 = std::chrono::steady_clock::now();
        const auto parsed = platform::parseJson(request);
        const auto h3 = std::chrono::steady_clock::now();
        const talvano::ChatState handed = talvano::ChatState::fromJson(parsed);
        const auto t2 = std::chrono::steady_clock::now();
        // The chat window's page and its first paint.
        platform::NullLogger windowLog;
        platform::QtTimerFactory windowTimers(windowLog);
        // The window gets a container of its own with no store override, so the chat reaches the
        // page only through the parsed request.
        platform::ProviderContainer window(windowLog, windowTimers, {});
        window.read(talvano::designStorageProvider)->setDesign();
        window.read(talvano::iconStorageProvider)->setDesign();
        window.read(talvano::localizationsProvider)
            ->forWindow(talvano::TalvanoLocalizations::Window::secondary, std::nullopt);
        // Taken once the design and texts are in place, so the difference below is put down to the
        // page and its paint.
        const double before = rssMiB();
        {
            talvano::ChatPage page(window, handed, ann, platform::WindowLink());
            page.resize(400, 600);
            // grab() lays out and renders the page into a pixmap at once, so the first paint is
            // done when t3 is read, without showing a window.
            benchmark::DoNotOptimize(page.grab());
            const auto t3 = std::chrono::steady_clock::now();
            state.PauseTiming();
            const auto ms = [](auto a, auto b) {
                return std::chrono::duration<double, std::milli>(b - a).count();
            };
            // Each iteration overwrites these counters, so they show the last one, while the
            // benchmark's reported time is an average.
            state.counters["open_ms"] = ms(t0, t3);
            state.counters["load_ms"] = ms(t0, t1);
            state.counters["handover_ms"] = ms(t1, t2);
            state.counters["tojson_ms"] = ms(t1, h1);
            state.counters["dump_ms"] = ms(h1, h2);
            state.counters["parse_ms"] = ms(h2, h3);
            state.counters["fromjson_ms"] = ms(h3, t2);
            state.counters["page_ms"] = ms(t2, t3);
            // Read while the page still exists, so its memory is counted.
            pageMiB = rssMiB() - before;
            state.counters["rss_mib"] = rssMiB();
            state.ResumeTiming();
        }
    }
    state.counters["page_mib"] = pageMiB;
}

// Hands out the same 32 bytes on every call, so repeated starts over one support folder all get
// the same key.
class FixedKeys final : public platform::StoreKeyProvider {
public:
    QCoro::Task<std::optional<QByteArray>> key() override { co_return QByteArray(32, 'k'); }
};

// The main window started as the program starts it, signed out, until its window is shown.
void BM_SignedOutStart(benchmark::State& state, int count) {
    QTemporaryDir root;
    const QString support = root.path() + QStringLiteral("/support");
    if (count > 0) {
        seedChat(support + QStringLiteral("/persist"), count);
    }
    auto hooks = std::make_shared<talvano::AppHooks>();
    hooks->applicationSupport = support;
    hooks->version = QStringLiteral("1.0.0");
    hooks->storeKeys = [](const talvano::AppData&, platform::Logger&) {
        return std::make_unique<FixedKeys>();
    };
    // A request to exit does nothing here, so it cannot end the benchmark process.
    hooks->exit = [](int) {};
    for (auto _ : state) {
        // Declared before the hub because the hub's factory writes to it by reference. The
        // pointers only observe: the instances themselves are returned to the hub.
        std::map<platform::WindowId, talvano::AppInstance*> instances;
        auto hub = std::make_unique<platform::WindowHub>(
            [&instances, hooks](platform::WindowHub& h, platform::WindowId id, QStringList arguments) {
                auto instance = talvano::AppInstance::start(h, id, std::move(arguments), hooks);
                instances[id] = static_cast<talvano::AppInstance*>(instance.get());
                return instance;
            });
        hub->startMain({QStringLiteral("talvano")});
        // count(0) is tested first, so instances[0] is not evaluated, and adds no null entry,
        // before the main instance exists. There is no time limit; the loop ends only when the
        // window is visible.
        while (!(instances.count(0) && instances[0]->started() && hub->window(0) &&
                 hub->window(0)->isVisible())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // Taking the application down and running the events this leaves behind are kept out of
        // the start's time.
        state.PauseTiming();
        hub.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

// This and the raw insert run the same fixed number of times, so both sides of the ratio handle
// messages 1 to 2000.
BENCHMARK(BM_StoreIncomingMessage)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawInsertOfTheSameBytes)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IncomingFloodIntoOneChat)->Iterations(1)->Unit(benchmark::kMillisecond);
// The middle argument becomes part of the benchmark's name, here BM_OpenChat/messages100; main()
// looks the pairs up by these names, so rename both together.
BENCHMARK_CAPTURE(BM_OpenChat, messages100, 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenChat, messages10000, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SignedOutStart, empty, 0)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SignedOutStart, messages100000, 100000)->Iterations(15)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // As the program's own main() does.
    talvano::pinLocalTimeZone();
    // Set before the QApplication is constructed, since Qt picks its platform plugin then; the run
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::runWithRatios(
        argc, argv,
        {{"one incoming message / raw insert of its bytes", "BM_StoreIncomingMessage",
          "BM_RawInsertOfTheSameBytes"},
         {"open chat 10,000 / 100 messages", "BM_OpenChat/messages10000", "BM_OpenChat/messages100"},
         {"signed-out start 100,000 stored messages / empty store", "BM_SignedOutStart/messages100000",
          "BM_SignedOutStart/empty"}});
}
