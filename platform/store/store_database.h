/*
 * Wraps one SQLite connection and the statements prepared on it, which live as long as the object.
 * A caller looks up or inserts a box by name, then uses the returned id for loading and changing
 * its entries. The change methods open no transaction themselves, so grouped changes need begin
 * before them and commit after, or rollback when one throws.
 */
#pragma once

#include "platform/store/store_key.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// The SQLite file behind a store: fixed statements with bound values only. Every failure throws
// StoreError with SQLite's message.
class StoreDatabase {
public:
    // nextKey is the stored key counter, 0 for a newly inserted box.
    struct BoxRow {
        std::int64_t id = 0;
        bool encrypted = false;
        std::int64_t nextKey = 0;
    };

    // Opens or creates the file (mode 0600, WAL journal).
    explicit StoreDatabase(const QString& path);
    ~StoreDatabase();
    StoreDatabase(const StoreDatabase&) = delete;
    StoreDatabase& operator=(const StoreDatabase&) = delete;

    void begin();
    void commit();
    // Does nothing when no transaction is open, and ignores a failing step, so it can be called
    // while handling another error.
    void rollback() noexcept;

    std::optional<BoxRow> findBox(const QString& name);
    std::int64_t insertBox(const QString& name, bool encrypted);
    void loadEntries(std::int64_t boxId, const std::function<void(const StoreKey&, const QByteArray&)>& each);

    void putEntry(std::int64_t boxId, const StoreKey& key, const QByteArray& value);
    void deleteEntry(std::int64_t boxId, const StoreKey& key);
    void clearBox(std::int64_t boxId);
    void raiseNextKey(std::int64_t boxId, std::int64_t nextKey);

private:
    // Scope guard that borrows one of the statements below without owning it.
    class Statement;

    void execute(const char* sql);
    [[noreturn]] void fail(const QString& what) const;
    sqlite3_stmt* prepare(const char* sql);

    QString _path;
    sqlite3* _db = nullptr;
    // Null until the constructor prepares them; the destructor finalizes them before closing the
    // connection.
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    sqlite3_stmt* _findBox = nullptr;
    sqlite3_stmt* _insertBox = nullptr;
    sqlite3_stmt* _loadEntries = nullptr;
    sqlite3_stmt* _putEntry = nullptr;
    sqlite3_stmt* _deleteEntry = nullptr;
    sqlite3_stmt* _clearBox = nullptr;
    sqlite3_stmt* _raiseNextKey = nullptr;
};

} // namespace platform
