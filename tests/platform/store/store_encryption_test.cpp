// The encrypted box and its key: sealing per value, wrong or lost keys, key files and their modes.
#include "test_records.h"

#include "platform/store/fixed_key_provider.h"
#include "platform/store/key_file_provider.h"
#include "platform/store/keychain_key_provider.h"
#include "platform/store/store.h"
#include "platform/store/store_error.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <sys/stat.h>

using platform::Box;
using platform::KeyFileProvider;
using platform::LogLevel;
using platform::Store;
using platform::StoreValue;

namespace {

// Only the nine permission bits are kept, so a result compares directly with an octal constant
// such as 0600. A path that cannot be examined gives 0, which equals none of the modes expected
// here, so a missing file fails the check.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 0777;
}

class StoreEncryption : public ::testing::Test {
protected:
    // Each store a test opens logs to the same recorder, so counts add up over reopenings until
    // log.lines is cleared.
    std::unique_ptr<Store> openStore() { return Store::open(storeFolder, log); }

    // Raw rows of the database, for what an attacker with the file sees.
    std::vector<QByteArray> storedBlobs() {
        std::vector<QByteArray> blobs;
        sqlite3* db = nullptr;
        const QByteArray path = QFile::encodeName(storeFolder + QStringLiteral("/store.sqlite"));
        EXPECT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        // The order makes positions in the result predictable: with integer keys alone, index 0 is
        // the lowest key.
        sqlite3_prepare_v2(db, "SELECT value FROM entries ORDER BY key_kind, int_key, text_key", -1,
                           &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The bytes are copied here because the pointer SQLite returns for a column is valid
            // only until the next step or finalize.
            blobs.emplace_back(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                               sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return blobs;
    }

    // Runs several statements separated by semicolons, in order. Call it with the store closed. A
    // failing ASSERT leaves only this helper, not the test that called it.
    void rawUpdate(const char* sql) {
        sqlite3* db = nullptr;
        const QByteArray path = QFile::encodeName(storeFolder + QStringLiteral("/store.sqlite"));
        ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // Must stay declared before storeFolder and keyPath: members are initialised in declaration
    // order, and both paths are built from this one.
    QString base = testsupport::freshDir(QStringLiteral("support"));
    QString storeFolder = base + QStringLiteral("/persist");
    // Lies beside the store folder, not in it, because a KeyFileProvider refuses a key file inside
    // the store folder it is given.
    QString keyPath = base + QStringLiteral("/keys/store.key");
    storetest::RecordingLogger log;
    const QByteArray keyA = QByteArray(32, '\x11');
    const QByteArray keyB = QByteArray(32, '\x22');
};

TEST_F(StoreEncryption, ValuesAreSealedWithAFreshNonceEachWrite) {
    // The database is the open store's alone: its bytes are read with the store closed.
    const auto putAndRead = [&] {
        auto store = openStore();
        EXPECT_TRUE(
            store->openEncryptedBox(QStringLiteral("auth_data"), keyA).put(0, StoreValue("s3cr3t-pw")));
        store.reset();
        return storedBlobs().at(0);
    };
    // Box, key and value are the same in both rounds, so a difference between the two blobs can
    // only come from the sealing of each write.
    const QByteArray first = putAndRead();
    const QByteArray second = putAndRead();

    EXPECT_FALSE(first.contains("s3cr3t-pw"));
    // version byte, 12-byte nonce, sealed bytes of the same size as the value, 16-byte tag
    EXPECT_EQ(first.size(), 1 + 12 + 14 + 16);
    // The slices follow the layout of 1 + 12 + 14 + 16 = 43 bytes: offset 1 starts the nonce,
    // offset 13 the sealed bytes with their tag behind them. A reused nonce would make both pairs
    // equal.
    EXPECT_NE(first.mid(1, 12), second.mid(1, 12));
    EXPECT_NE(first.mid(13), second.mid(13));
    EXPECT_TRUE(openStore()->openEncryptedBox(QStringLiteral("auth_data"), keyA).get(0) ==
                StoreValue("s3cr3t-pw"));
    EXPECT_EQ(log.count(LogLevel::error), 0);
}

TEST_F(StoreEncryption, ValuesThatDoNotOpenAreDroppedWithAnErrorLine) {
    {
        // The inner scope closes the store before rawUpdate changes the file behind it.
        auto store = openStore();
        Box& box = store->openEncryptedBox(QStringLiteral("auth_data"), keyA);
        ASSERT_TRUE(box.put(0, StoreValue("zero")));
        ASSERT_TRUE(box.put(1, StoreValue("one")));
        ASSERT_TRUE(box.put(2, StoreValue("two")));
    }
    // Changed bytes of key 1; key 0's sealed value copied over key 2 (sealed for another key); a key
    // counter that lags behind the stored keys.
    rawUpdate("UPDATE entries SET value = randomblob(length(value)) WHERE int_key = 1;"
              "UPDATE entries SET value = (SELECT value FROM entries WHERE int_key = 0) WHERE int_key = 2;"
              "UPDATE boxes SET next_key = 0;");
    {
        auto store = openStore();
        Box& box = store->openEncryptedBox(QStringLiteral("auth_data"), keyA);
        // Only key 0 survives, though the box key is right: key 1 now holds random bytes, and key
        // 2 holds bytes that were sealed for key 0. Each of the two gives one error line.
        EXPECT_EQ(box.keys(), (std::vector<platform::StoreKey>{0}));
        EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("cannot be decrypted")), 2);
    }
    // Without this the two lines from above would be added to the three expected below.
    log.lines.clear();
    // The wrong key: nothing opens, nothing is fatal, new values can be written and read.
    auto store = openStore();
    // The stored counter was set back to 0, and no value opens with this key, yet the next free
    // key must still come out as 3, one above the highest stored key 2. Counting only readable
    // values would give 0 and overwrite a stored row.
    Box& box = store->openEncryptedBox(QStringLiteral("auth_data"), keyB);
    EXPECT_TRUE(box.isEmpty());
    // Three lines, not one, show that the two values dropped at the previous opening are still
    // rows in the file: dropping leaves them out of the box and does not delete them.
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("cannot be decrypted")), 3);
    // Keys of values that were left out stay taken.
    EXPECT_EQ(box.add(StoreValue("new")), 3);
    EXPECT_FALSE(log.all().contains(QString::fromLatin1(keyA.toHex())));
    EXPECT_FALSE(log.all().contains(QStringLiteral("zero")));
}

TEST_F(StoreEncryption, LostKeyFileGivesANewKeyAndDropsOldValues) {
    KeyFileProvider provider(keyPath, log, storeFolder);
    // No key file exists yet, so this call makes a key of 32 random bytes, its file with mode 0600
    // and the folder with mode 0700.
    const auto firstKey = QCoro::waitFor(provider.key());
    ASSERT_TRUE(firstKey.has_value());
    EXPECT_EQ(firstKey->size(), 32);
    EXPECT_EQ(modeOf(keyPath), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(keyPath).absolutePath()), 0700u);
    // A later call must return the stored key. A new one each time would make the values sealed
    // before unreadable.
    EXPECT_EQ(QCoro::waitFor(provider.key()), firstKey);
    {
        auto store = openStore();
        ASSERT_TRUE(store->openEncryptedBox(QStringLiteral("auth_data"), *firstKey).put(0, StoreValue("pw")));
    }
    ASSERT_TRUE(QFile::remove(keyPath));
    // A new provider is used so that the key cannot come from anything the first one remembers.
    // The temporary lives until waitFor has returned, so the task does not outlast it.
    const auto secondKey = QCoro::waitFor(KeyFileProvider(keyPath, log, storeFolder).key());
    ASSERT_TRUE(secondKey.has_value());
    EXPECT_NE(secondKey, firstKey);
    auto store = openStore();
    Box& box = store->openEncryptedBox(QStringLiteral("auth_data"), *secondKey);
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("cannot be decrypted")), 1);
    EXPECT_TRUE(box.put(1, StoreValue("pw2")));
}

TEST_F(StoreEncryption, KeyFilesThatCannotServeAreRefused) {
    const struct {
        const char* name;
        QString path;
        QByteArray content; // written first when not empty
        const char* logged;
    } cases[] = {
        {"inside the store folder", storeFolder + QStringLiteral("/store.key"), {}, "must not lie inside"},
        {"too short", base + QStringLiteral("/short.key"), QByteArray(31, 'x'), "32 bytes"},
        {"too long", base + QStringLiteral("/long.key"), QByteArray(33, 'x'), "32 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        // The first case has no content, so no file is written and the refusal must come from the
        // path alone. Its size is then 0 before and after, which the last check of the loop relies
        // on.
        if (!c.content.isEmpty()) {
            QFile file(c.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        KeyFileProvider provider(c.path, log, storeFolder);
        EXPECT_FALSE(provider.load().has_value());
        EXPECT_EQ(log.count(LogLevel::error, QString::fromUtf8(c.logged)), 1) << log.all().toStdString();
        // A refused file is left as it was.
        EXPECT_EQ(QFileInfo(c.path).size(), c.content.size());
    }
}

TEST_F(StoreEncryption, KeyFileReadableByOthersIsMadePrivate) {
    QDir().mkpath(QFileInfo(keyPath).absolutePath());
    QFile file(keyPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(32, '\x33'));
    // Closing flushes the key to disk; before that, load could find fewer than 32 bytes.
    file.close();
    ::chmod(QFile::encodeName(keyPath).constData(), 0644);
    // A key file that is too open is still used: load returns its key unchanged and narrows the
    // mode from 0644 to 0600.
    EXPECT_EQ(KeyFileProvider(keyPath, log).load(), QByteArray(32, '\x33'));
    EXPECT_EQ(modeOf(keyPath), 0600u);
}

TEST_F(StoreEncryption, GivenKeyProviderHandsOutItsKey) {
    platform::FixedKeyProvider provider(keyB);
    EXPECT_EQ(QCoro::waitFor(provider.key()), keyB);
}

TEST_F(StoreEncryption, WithoutAKeyringTheKeyFileIsUsed) {
    // No session bus: every keyring job fails at once, which must mean "no keyring".
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Both variables are kept because the environment belongs to the whole process and later tests
    // run in it.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(base) + "/no-bus");
    qunsetenv("DISPLAY");
    KeyFileProvider keyFile(keyPath, log, storeFolder);
    platform::KeychainKeyProvider provider(QStringLiteral("talvano-test"), QStringLiteral("store"), keyFile,
                                           log, std::chrono::seconds(10));
    const auto key = QCoro::waitFor(provider.key());
    // The second call is also made while no bus can be reached, so it must find the key that the
    // first one left in the file.
    const auto again = QCoro::waitFor(provider.key());
    // The environment is put back before the first ASSERT, which would leave the test on failure
    // and skip these lines.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
    }
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key, keyFile.read());
    EXPECT_EQ(again, key);
    EXPECT_EQ(modeOf(keyPath), 0600u);
}

} // namespace
