// Put and get of 10,000 small records through a box, next to raw SQLite inserts and selects of the
// same bytes with the same journal settings, one transaction per write in both.
#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"
#include "platform/store/record_adapter.h"
#include "platform/store/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>

namespace {

// Shared by all the benchmarks here as loop bound and as items per iteration, so the store and raw
// rates refer to the same amount of work.
constexpr int recordCount = 10000;

struct Codec {
    QString id;
    QString details;
    std::int64_t prio = 0;
    std::int64_t position = 0;
};

class CodecAdapter final : public platform::RecordAdapter<Codec> {
public:
    std::uint8_t typeId() const override { return 1; }
    // The field numbers must match those used in write(): 0 and 1 are texts, 2 and 3 integers.
    Codec read(platform::BinaryReader& reader) const override {
        const auto fields = reader.readFields();
        return {fields.value(0).toText(), fields.value(1).toText(), fields.value(2).toInteger(),
                fields.value(3).toInteger()};
    }
    void write(platform::BinaryWriter& writer, const Codec& codec) const override {
        // The count precedes the fields and has to equal the number of writeField calls below;
        // adding a field means changing it as well as read().
        writer.writeFieldCount(4);
        writer.writeField(0, codec.id);
        writer.writeField(1, codec.details);
        writer.writeField(2, codec.prio);
        writer.writeField(3, codec.position);
    }
};

// Deterministic, so both sides handle the same records: codecAt(42) has the id "opus/48000/42",
// prio 7 and position 42.
Codec codecAt(int i) {
    return {QStringLiteral("opus/48000/%1").arg(i), QStringLiteral("details"), 7, i};
}

// Deletes what an earlier iteration left but doesn't create the folder again. Callers that open
// SQLite directly must call mkpath first, since SQLite creates the database file but not its
// directory.
QString freshFolder(QTemporaryDir& root, const char* name) {
    const QString folder = root.path() + QLatin1Char('/') + QString::fromLatin1(name);
    QDir(folder).removeRecursively();
    return folder;
}

std::unique_ptr<platform::Store> openStore(const QString& folder, platform::Logger& log) {
    auto store = platform::Store::open(folder, log);
    // Registered before a caller opens any box, because opening a box decodes its records and
    // needs the adapter for that.
    store->registerAdapter(std::make_unique<CodecAdapter>());
    return store;
}

// The raw baseline: the same table shape, pragmas and bytes, without the store.
struct RawDatabase {
    explicit RawDatabase(const QString& path) {
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // The table has to exist before the two statements below are prepared, as SQLite resolves
        // table and column names at that point. IF NOT EXISTS lets the same file be opened again
        // with its rows kept, which BM_RawSelectAll relies on.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS entries (box INTEGER NOT NULL, key_kind INTEGER NOT NULL,"
                     " int_key INTEGER NOT NULL, text_key TEXT NOT NULL, value BLOB NOT NULL,"
                     " PRIMARY KEY (box, key_kind, int_key, text_key)) WITHOUT ROWID;",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries VALUES (1, 0, ?1, '', ?2)", -1, &insert,
                           nullptr);
        sqlite3_prepare_v2(
            db, "SELECT value FROM entries WHERE box = 1 AND key_kind = 0 AND int_key = ?1 AND text_key = ''",
            -1, &select, nullptr);
    }
    ~RawDatabase() {
        // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while a
        // prepared statement is still open.
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    void put(int key, const QByteArray& bytes) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(insert, 1, key);
        // SQLITE_STATIC makes SQLite use the caller's buffer without a copy. That holds here
        // because the only step that reads it runs before put() returns.
        sqlite3_bind_blob(insert, 2, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        // The statement must be reset before it can be bound again for the next key; it also ends
        // the insert before COMMIT.
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Gives a null QByteArray when the key has no row.
    QByteArray get(int key) {
        sqlite3_bind_int64(select, 1, key);
        QByteArray bytes;
        if (sqlite3_step(select) == SQLITE_ROW) {
            // Copies the blob, since SQLite's pointer stays valid only until the statement is
            // stepped, reset or finalized.
            bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                               sqlite3_column_bytes(select, 0));
        }
        // Besides allowing the next bind, this ends the read transaction that the select opened.
        sqlite3_reset(select);
        return bytes;
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
};

// Each iteration fills an empty store. Deleting the old folder and opening the store happen with
// the clock paused; the store's destruction at the end of the loop body falls in the timed part,
// as it does for the database in BM_RawInsert.
void BM_StorePut(benchmark::State& state) {
    QTemporaryDir root;
    platform::NullLogger log;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = openStore(freshFolder(root, "put"), log);
        platform::Box& box = store->openBox(QStringLiteral("codecs"));
        state.ResumeTiming();
        for (int i = 0; i < recordCount; ++i) {
            box.put(i, platform::StoreValue::record(codecAt(i)));
        }
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void BM_RawInsert(benchmark::State& state) {
    QTemporaryDir root;
    platform::NullLogger log;
    // This store only serves as an encoder, giving the raw side the very bytes the adapter
    // produces. Encoding is done ahead of the loop, so the raw timing covers SQLite alone, while
    // BM_StorePut also pays for building and encoding each record.
    auto encoder = openStore(freshFolder(root, "encoder"), log);
    std::vector<QByteArray> bytes;
    for (int i = 0; i < recordCount; ++i) {
        bytes.push_back(encoder->encode(platform::StoreValue::record(codecAt(i))));
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder(root, "raw");
        QDir().mkpath(folder);
        auto raw = std::make_unique<RawDatabase>(folder + QStringLiteral("/raw.sqlite"));
        state.ResumeTiming();
        for (int i = 0; i < recordCount; ++i) {
            raw->put(i, bytes[static_cast<std::size_t>(i)]);
        }
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void BM_StoreGet(benchmark::State& state) {
    QTemporaryDir root;
    platform::NullLogger log;
    auto store = openStore(freshFolder(root, "get"), log);
    platform::Box& box = store->openBox(QStringLiteral("codecs"));
    // Filled once outside the timed loop; the iterations only read, so they can all share the one
    // store.
    for (int i = 0; i < recordCount; ++i) {
        box.put(i, platform::StoreValue::record(codecAt(i)));
    }
    for (auto _ : state) {
        for (int i = 0; i < recordCount; ++i) {
            benchmark::DoNotOptimize(box.get(i).as<Codec>());
        }
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

// Reads back the same bytes from SQLite; decoding them into records is left out.
void BM_RawSelect(benchmark::State& state) {
    QTemporaryDir root;
    platform::NullLogger log;
    auto encoder = openStore(freshFolder(root, "encoder"), log);
    const QString folder = freshFolder(root, "raw");
    QDir().mkpath(folder);
    RawDatabase raw(folder + QStringLiteral("/raw.sqlite"));
    for (int i = 0; i < recordCount; ++i) {
        raw.put(i, encoder->encode(platform::StoreValue::record(codecAt(i))));
    }
    for (auto _ : state) {
        for (int i = 0; i < recordCount; ++i) {
            benchmark::DoNotOptimize(raw.get(i));
        }
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

// Opening a box reads and decodes all of its records; the raw side selects the same rows.
void BM_StoreOpenBox(benchmark::State& state) {
    QTemporaryDir root;
    platform::NullLogger log;
    const QString folder = freshFolder(root, "open");
    {
        // The scope closes the filling store before the timed loop opens the same folder again.
        auto store = openStore(folder, log);
        platform::Box& box = store->openBox(QStringLiteral("codecs"));
        std::vector<std::pair<platform::StoreKey, platform::StoreValue>> entries;
        for (int i = 0; i < recordCount; ++i) {
            entries.emplace_back(i, platform::StoreValue::record(codecAt(i)));
        }
        box.putAll(entries);
    }
    for (auto _ : state) {
        // An iteration times the whole cycle: opening the store, registering the adapter, loading
        // the box and closing the store again.
        auto store = openStore(folder, log);
        benchmark::DoNotOptimize(store->openBox(QStringLiteral("codecs")).length());
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void BM_RawSelectAll(benchmark::State& state) {
    QTemporaryDir root;
    platform::NullLogger log;
    auto encoder = openStore(freshFolder(root, "encoder"), log);
    const QString folder = freshFolder(root, "raw");
    QDir().mkpath(folder);
    {
        RawDatabase raw(folder + QStringLiteral("/raw.sqlite"));
        // One transaction around all the inserts, bypassing put(), which would commit 10,000
        // times. This is untimed preparation, so it need not mirror the store's writes.
        sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < recordCount; ++i) {
            const QByteArray bytes = encoder->encode(platform::StoreValue::record(codecAt(i)));
            sqlite3_bind_int64(raw.insert, 1, i);
            // SQLITE_TRANSIENT has SQLite take its own copy, so the statement keeps no pointer to
            // bytes once this pass of the loop ends.
            sqlite3_bind_blob(raw.insert, 2, bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
            sqlite3_step(raw.insert);
            sqlite3_reset(raw.insert);
        }
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (auto _ : state) {
        RawDatabase raw(folder + QStringLiteral("/raw.sqlite"));
        sqlite3_stmt* all = nullptr;
        sqlite3_prepare_v2(raw.db, "SELECT key_kind, int_key, text_key, value FROM entries WHERE box = 1", -1,
                           &all, nullptr);
        std::vector<QByteArray> rows;
        while (sqlite3_step(all) == SQLITE_ROW) {
            // Column 3 is value, counted from 0 in the select list. The copy is needed because the
            // next step invalidates the blob pointer.
            rows.emplace_back(static_cast<const char*>(sqlite3_column_blob(all, 3)),
                              sqlite3_column_bytes(all, 3));
        }
        // Has to come before raw is destroyed at the end of the body, or its connection could not
        // close.
        sqlite3_finalize(all);
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

} // namespace

BENCHMARK(BM_StorePut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOpenBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSelectAll)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
