#pragma once

#include "platform/store/box_event.h"
#include "platform/store/store_key.h"
#include "platform/store/store_link_list.h"
#include "platform/store/store_value.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Store;
class ValueCipher;

// A named box of a store. All values are held in memory, so reads never touch the disk; every
// write is one SQLite transaction and lands before the call returns. Writes return false when
// nothing was changed (the error is logged and kept in Store::lastError()).
// `changed` is emitted after a commit, once per entry written or removed.
class Box : public QObject {
    Q_OBJECT

public:
    ~Box() override;

    QString name() const { return _name; }
    bool isEncrypted() const { return _cipher != nullptr; }

    StoreValue get(const StoreKey& key, const StoreValue& defaultValue = {}) const;
    bool containsKey(const StoreKey& key) const { return _entries.count(key) != 0; }
    // Integer keys ascending, then text keys.
    std::vector<StoreKey> keys() const;
    std::vector<StoreValue> values() const;
    // Keys with their values, in key order.
    const std::map<StoreKey, StoreValue>& entries() const { return _entries; }
    int length() const { return static_cast<int>(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }

    bool put(const StoreKey& key, StoreValue value);
    bool putAll(const std::vector<std::pair<StoreKey, StoreValue>>& entries);
    // Stores under the next integer key (never one used before in this box); nothing on failure.
    std::optional<std::int64_t> add(StoreValue value);
    bool deleteKey(const StoreKey& key);
    bool deleteAll(const std::vector<StoreKey>& keys);
    bool clear();

    // A link list on this box; its records are looked up when read (Store::resolve).
    StoreLinkList linkList(std::vector<StoreKey> keys = {}) const { return {_name, std::move(keys)}; }

    // Calls `callback` for each change of the given keys (any key when empty) while `context` lives.
    QMetaObject::Connection watch(QObject* context, std::function<void(const BoxEvent&)> callback,
                                  std::vector<StoreKey> keys = {},
                                  Qt::ConnectionType type = Qt::AutoConnection);

signals:
    void changed(const platform::BoxEvent& event);

private:
    friend class Store;
    friend class StoreBatch;

    Box(Store& store, QString name, std::int64_t id, std::int64_t nextKey,
        std::unique_ptr<ValueCipher> cipher);

    std::optional<std::int64_t> reserveKey();

    Store& _store;
    QString _name;
    std::int64_t _id;
    std::int64_t _nextKey;
    std::unique_ptr<ValueCipher> _cipher;
    std::map<StoreKey, StoreValue> _entries;
};

} // namespace platform
