#pragma once

#include "platform/log/logger.h"
#include "platform/store/adapter_registry.h"
#include "platform/store/box.h"
#include "platform/store/store_batch.h"
#include "platform/store/store_link_list.h"
#include "platform/store/store_value.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform {

class StoreDatabase;

// The key/value store: named boxes in one SQLite database (WAL) in a private folder. Used from one
// thread (the main window's UI thread). Register every record adapter before opening the boxes
// that hold its records.
class Store {
public:
    static inline const QString databaseFileName = QStringLiteral("store.sqlite");

    // Creates the folder (0700) and the database (0600) when missing. One process at a time: a
    // second open of the same folder fails while the first store lives. Throws StoreError.
    static std::unique_ptr<Store> open(const QString& folder, Logger& log);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Throws StoreError when the type id or the record type already has an adapter.
    void registerAdapter(std::unique_ptr<AnyRecordAdapter> adapter) {
        _adapters.registerAdapter(std::move(adapter));
    }
    const AdapterRegistry& adapters() const { return _adapters; }

    // Opens the box (the same object when it is open already). Box names are 1 to 255 of a-z, 0-9,
    // '_', '-' and '.'. Throws StoreError with the reason when the box cannot be opened, also when
    // it was created encrypted and is opened without a key or the other way round.
    Box& openBox(const QString& name);
    // Values are sealed with AES-256-GCM under `key` (32 bytes). A stored value that does not open
    // with this key is left out with an error line; the box still opens.
    Box& openEncryptedBox(const QString& name, const QByteArray& key);
    // The open box of that name, or nullptr.
    Box* box(const QString& name) const;

    // One logical change: everything `fill` puts into the batch lands in one transaction, or
    // nothing does. False when it failed (logged; see lastError()).
    bool write(const std::function<void(StoreBatch&)>& fill);
    bool commit(const StoreBatch& batch);

    // The records behind the links that still exist, in link order.
    std::vector<StoreValue> resolve(const StoreLinkList& links) const;

    // Closes the database and frees the folder for another process. The open boxes stay
    // readable (from memory); a change or a box opened afterwards fails. Idempotent.
    void close();
    bool isClosed() const { return !_database; }

    QString folder() const { return _folder; }
    QString lastError() const { return _lastError; }

    // Encoding of values (no encryption), as the boxes store them.
    QByteArray encode(const StoreValue& value) const;
    StoreValue decode(const QByteArray& bytes) const;

private:
    friend class Box;

    Store(QString folder, std::unique_ptr<StoreDatabase> database, Logger& log, int lockFd);

    Box& openBox(const QString& name, const QByteArray* key);
    void reportError(const QString& message);
    static QByteArray associatedData(const QString& boxName, const StoreKey& key);

    QString _folder;
    std::unique_ptr<StoreDatabase> _database;
    Logger& _log;
    AdapterRegistry _adapters;
    std::map<QString, std::unique_ptr<Box>> _boxes;
    QString _lastError;
    int _lockFd = -1;
};

} // namespace platform
