/*
 * Stores boxes and their entries in two SQLite tables, each entry being an opaque blob under a box
 * id and a key. The constructor creates the file, opens the connection, sets the journal, makes
 * the tables and then prepares the statements, which can only be compiled once the tables they
 * name exist. The other methods borrow a prepared statement through Statement, bind values, step
 * it and throw when the step fails. Several changes form one transaction only when the caller
 * brackets them with begin and commit.
 */
#include "platform/store/store_database.h"

#include "platform/store/store_error.h"
#include "platform/store/store_vfs.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Keys sit in three columns so that one primary key orders integer keys before text keys.
constexpr const char* schemaSql = "CREATE TABLE IF NOT EXISTS boxes ("
                                  " id INTEGER PRIMARY KEY,"
                                  " name TEXT NOT NULL UNIQUE,"
                                  " encrypted INTEGER NOT NULL,"
                                  " next_key INTEGER NOT NULL DEFAULT 0);"
                                  "CREATE TABLE IF NOT EXISTS entries ("
                                  " box INTEGER NOT NULL,"
                                  " key_kind INTEGER NOT NULL,"
                                  " int_key INTEGER NOT NULL,"
                                  " text_key TEXT NOT NULL,"
                                  " value BLOB NOT NULL,"
                                  " PRIMARY KEY (box, key_kind, int_key, text_key)) WITHOUT ROWID;";

// Runs before SQLite opens the path, because the connection is opened without the create flag and
// so needs an existing file. The mode given to open applies only to a new file and is subject to
// the umask; fchmod sets 0600 on an existing one too.
void createPrivateFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw StoreError(QStringLiteral("The store database %1 cannot be created: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
}

// Fills three consecutive parameters starting at `first`: kind, integer, text. Key 7 becomes (0,
// 7, "") and key "abc" becomes (1, 0, "abc"). The unused column gets a fixed filler because all
// three belong to the primary key: a put and a later delete must bind the same triple to meet the
// same row.
void bindKey(sqlite3_stmt* statement, int first, const StoreKey& key) {
    if (key.isInteger()) {
        sqlite3_bind_int(statement, first, 0);
        sqlite3_bind_int64(statement, first + 1, key.integer());
        sqlite3_bind_text(statement, first + 2, "", 0, SQLITE_STATIC);
    } else {
        const QByteArray text = key.text().toUtf8();
        sqlite3_bind_int(statement, first, 1);
        sqlite3_bind_int64(statement, first + 1, 0);
        // SQLite must copy the bytes here, since `text` is destroyed at the end of this block,
        // before the statement is stepped.
        sqlite3_bind_text(statement, first + 2, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
}

} // namespace

// Resets and clears a cached statement whatever way the step ends.
class StoreDatabase::Statement {
public:
    explicit Statement(sqlite3_stmt* statement) : _statement(statement) {}
    // The reset ends the statement's run so that it can be bound and stepped again. Clearing the
    // bindings drops pointers to caller memory that were bound without a copy.
    ~Statement() {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }
    // A copy would reset the shared statement a second time, possibly while another user is
    // stepping it.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return _statement; }

private:
    sqlite3_stmt* _statement;
};

StoreDatabase::StoreDatabase(const QString& path) : _path(path) {
    createPrivateFile(path);
    const QByteArray native = QFile::encodeName(path);
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
    // the same time.
    if (sqlite3_open_v2(native.constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        StoreVfs::name()) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the error text and has to be
        // closed; it is null only when memory ran out.
        const QString message =
            _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QStringLiteral("out of memory");
        sqlite3_close(_db);
        _db = nullptr;
        throw StoreError(QStringLiteral("The store database %1 cannot be opened: %2").arg(path, message));
    }
    // The destructor does not run when a constructor throws, so the catch block below has to
    // release the statements and the connection.
    try {
        sqlite3_busy_timeout(_db, 2000);
        sqlite3_extended_result_codes(_db, 1);
        // One process at a time holds the folder (Store::open), so this connection is the only
        // one: it keeps its lock for its life and the WAL index in its own memory, instead of
        // taking and releasing file locks and re-checking the files around every transaction.
        // Set before the first WAL access, so no shared-memory index is made.
        execute("PRAGMA locking_mode=EXCLUSIVE");
        {
            sqlite3_stmt* journal = prepare("PRAGMA journal_mode=WAL");
            const int rc = sqlite3_step(journal);
            const bool wal =
                rc == SQLITE_ROW &&
                QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(journal, 0))) == "wal";
            sqlite3_finalize(journal);
            if (!wal) {
                fail(QStringLiteral("cannot switch to the WAL journal"));
            }
        }
        // In WAL mode NORMAL keeps every commit atomic across a crash; only a power loss may undo
        // the latest commits, never mix them.
        execute("PRAGMA synchronous=NORMAL");
        execute(schemaSql);
        for (const char* suffix : {"-wal", "-shm"}) {
            ::chmod((native + suffix).constData(), 0600);
        }
        // IMMEDIATE takes the write lock at the start, so a lock conflict shows up in begin and
        // not halfway through the changes.
        _begin = prepare("BEGIN IMMEDIATE");
        _commit = prepare("COMMIT");
        _rollback = prepare("ROLLBACK");
        _findBox = prepare("SELECT id, encrypted, next_key FROM boxes WHERE name = ?1");
        _insertBox = prepare("INSERT INTO boxes (name, encrypted, next_key) VALUES (?1, ?2, 0)");
        _loadEntries = prepare("SELECT key_kind, int_key, text_key, value FROM entries WHERE box = ?1"
                               " ORDER BY key_kind, int_key, text_key");
        _putEntry = prepare("INSERT OR REPLACE INTO entries (box, key_kind, int_key, text_key, value)"
                            " VALUES (?1, ?2, ?3, ?4, ?5)");
        _deleteEntry = prepare("DELETE FROM entries WHERE box = ?1 AND key_kind = ?2 AND int_key = ?3"
                               " AND text_key = ?4");
        _clearBox = prepare("DELETE FROM entries WHERE box = ?1");
        // The condition lets the counter only grow: with next_key at 8, raising to 5 changes no
        // row, while raising to 12 stores 12.
        _raiseNextKey = prepare("UPDATE boxes SET next_key = ?2 WHERE id = ?1 AND next_key < ?2");
    } catch (...) {
        // Statements not reached before the failure are still null, and finalizing null does
        // nothing.
        for (sqlite3_stmt* statement : {_begin, _commit, _rollback, _findBox, _insertBox, _loadEntries,
                                        _putEntry, _deleteEntry, _clearBox, _raiseNextKey}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(_db);
        _db = nullptr;
        throw;
    }
}

StoreDatabase::~StoreDatabase() {
    for (sqlite3_stmt* statement : {_begin, _commit, _rollback, _findBox, _insertBox, _loadEntries, _putEntry,
                                    _deleteEntry, _clearBox, _raiseNextKey}) {
        // Statements go before the connection, because sqlite3_close refuses to close while
        // prepared statements remain.
        sqlite3_finalize(statement);
    }
    sqlite3_close(_db);
}

// Reads the connection's latest error, so call it right after the failing call, before another
// SQLite call replaces the message.
void StoreDatabase::fail(const QString& what) const {
    throw StoreError(QStringLiteral("The store database %1 failed (%2): %3")
                         .arg(_path, what, QString::fromUtf8(sqlite3_errmsg(_db))));
}

sqlite3_stmt* StoreDatabase::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    // PERSISTENT tells SQLite that the statement will be kept and reused for a long time.
    if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("prepare"));
    }
    return statement;
}

void StoreDatabase::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "unknown error");
        // The message was allocated by SQLite and must be freed by it; `text` already holds a copy
        // for the exception.
        sqlite3_free(message);
        throw StoreError(QStringLiteral("The store database %1 cannot be opened: %2").arg(_path, text));
    }
}

void StoreDatabase::begin() {
    Statement statement(_begin);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail(QStringLiteral("begin"));
    }
}

// A failed commit can leave the transaction open, so the caller still has to call rollback after
// the exception.
void StoreDatabase::commit() {
    Statement statement(_commit);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail(QStringLiteral("commit"));
    }
}

void StoreDatabase::rollback() noexcept {
    // Autocommit is off only inside a transaction. SQLite ends the transaction by itself after
    // some errors, and then there is nothing left to undo. The check also makes a call without
    // begin harmless.
    if (sqlite3_get_autocommit(_db) == 0) {
        Statement statement(_rollback);
        sqlite3_step(statement.get());
    }
}

std::optional<StoreDatabase::BoxRow> StoreDatabase::findBox(const QString& name) {
    Statement statement(_findBox);
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(statement.get(), 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement.get());
    // DONE without a row means that no box has this name, which is an answer and not a failure.
    if (rc == SQLITE_DONE) {
        return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
        fail(QStringLiteral("find box"));
    }
    // The columns are read here while the row is current; Statement resets it when the method
    // returns.
    return BoxRow{sqlite3_column_int64(statement.get(), 0), sqlite3_column_int(statement.get(), 1) != 0,
                  sqlite3_column_int64(statement.get(), 2)};
}

std::int64_t StoreDatabase::insertBox(const QString& name, bool encrypted) {
    Statement statement(_insertBox);
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(statement.get(), 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement.get(), 2, encrypted ? 1 : 0);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail(QStringLiteral("add box"));
    }
    // The id column is an INTEGER PRIMARY KEY and thus the rowid itself, so the last inserted
    // rowid is the new box's id.
    return sqlite3_last_insert_rowid(_db);
}

// Calls `each` once per row while the shared statement is still running, integer keys first. The
// callback must not call loadEntries again, as that would rebind and reset the same statement. If
// it throws, Statement still resets the query.
void StoreDatabase::loadEntries(std::int64_t boxId,
                                const std::function<void(const StoreKey&, const QByteArray&)>& each) {
    Statement statement(_loadEntries);
    sqlite3_bind_int64(statement.get(), 1, boxId);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = statement.get();
        const StoreKey key =
            sqlite3_column_int(row, 0) == 0
                ? StoreKey(static_cast<long long>(sqlite3_column_int64(row, 1)))
                : StoreKey(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, 2)),
                                             sqlite3_column_bytes(row, 2)));
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(row, 3));
        // SQLite returns a null pointer for a zero-length blob, so "" stands in and the result is
        // empty but not null. The bytes are copied because the next step invalidates the column
        // pointer.
        const QByteArray value(blob ? blob : "", sqlite3_column_bytes(row, 3));
        each(key, value);
    }
    // The loop also ends on an error, possibly after some rows were already delivered to `each`.
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("read entries"));
    }
}

// An existing entry with the same box and key is replaced.
void StoreDatabase::putEntry(std::int64_t boxId, const StoreKey& key, const QByteArray& value) {
    Statement statement(_putEntry);
    sqlite3_bind_int64(statement.get(), 1, boxId);
    bindKey(statement.get(), 2, key);
    // No copy is needed: `value` belongs to the caller and outlives the statement guard, which
    // clears the binding on return.
    sqlite3_bind_blob(statement.get(), 5, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail(QStringLiteral("put"));
    }
}

// Deleting a key that is not there matches no row and still succeeds.
void StoreDatabase::deleteEntry(std::int64_t boxId, const StoreKey& key) {
    Statement statement(_deleteEntry);
    sqlite3_bind_int64(statement.get(), 1, boxId);
    bindKey(statement.get(), 2, key);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail(QStringLiteral("delete"));
    }
}

// Removes the entries only; the box's row stays, and with it the key counter.
void StoreDatabase::clearBox(std::int64_t boxId) {
    Statement statement(_clearBox);
    sqlite3_bind_int64(statement.get(), 1, boxId);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail(QStringLiteral("clear"));
    }
}

void StoreDatabase::raiseNextKey(std::int64_t boxId, std::int64_t nextKey) {
    Statement statement(_raiseNextKey);
    sqlite3_bind_int64(statement.get(), 1, boxId);
    sqlite3_bind_int64(statement.get(), 2, nextKey);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        fail(QStringLiteral("key counter"));
    }
}

} // namespace platform
