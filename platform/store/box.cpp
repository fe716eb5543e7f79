/*
 * Answers reads from the entries held in memory and turns each change into a StoreBatch for the
 * store to commit. The changing methods differ in what they put into the batch; one call makes at
 * most one commit, whose outcome decides the result. watch() attaches a callback to the changed
 * signal, if wanted for some keys only.
 */
#include "platform/store/box.h"

#include "platform/store/store.h"
#include "platform/store/store_batch.h"
#include "platform/store/value_cipher.h"

#include <algorithm>

namespace platform {

Box::Box(Store& store, QString name, std::int64_t id, std::int64_t nextKey,
         std::unique_ptr<ValueCipher> cipher)
    : _store(store), _name(std::move(name)), _id(id), _nextKey(nextKey), _cipher(std::move(cipher)) {}

// ValueCipher is a complete type here, which destroying the owned cipher needs.
Box::~Box() = default;

StoreValue Box::get(const StoreKey& key, const StoreValue& defaultValue) const {
    const auto it = _entries.find(key);
    return it == _entries.end() ? defaultValue : it->second;
}

std::vector<StoreKey> Box::keys() const {
    std::vector<StoreKey> result;
    result.reserve(_entries.size());
    for (const auto& entry : _entries) {
        result.push_back(entry.first);
    }
    return result;
}

std::vector<StoreValue> Box::values() const {
    std::vector<StoreValue> result;
    result.reserve(_entries.size());
    for (const auto& entry : _entries) {
        result.push_back(entry.second);
    }
    return result;
}

bool Box::put(const StoreKey& key, StoreValue value) {
    StoreBatch batch;
    batch.put(*this, key, std::move(value));
    return _store.commit(batch);
}

// All entries share one batch and so one commit, instead of one for each entry.
bool Box::putAll(const std::vector<std::pair<StoreKey, StoreValue>>& entries) {
    StoreBatch batch;
    for (const auto& [key, value] : entries) {
        batch.put(*this, key, value);
    }
    return _store.commit(batch);
}

std::optional<std::int64_t> Box::add(StoreValue value) {
    StoreBatch batch;
    const auto key = batch.add(*this, std::move(value));
    if (!key) {
        _store.reportError(QStringLiteral("box \"%1\" has no integer key left").arg(_name));
        return std::nullopt;
    }
    // The key is handed out only after a successful commit, so a caller never holds the key of a
    // value that was not committed.
    if (!_store.commit(batch)) {
        return std::nullopt;
    }
    return key;
}

bool Box::deleteKey(const StoreKey& key) {
    StoreBatch batch;
    batch.deleteKey(*this, key);
    return _store.commit(batch);
}

bool Box::deleteAll(const std::vector<StoreKey>& keys) {
    StoreBatch batch;
    for (const auto& key : keys) {
        batch.deleteKey(*this, key);
    }
    return _store.commit(batch);
}

bool Box::clear() {
    StoreBatch batch;
    batch.clear(*this);
    return _store.commit(batch);
}

// With _nextKey at 7 this returns 7 and leaves 8. maxIntegerKey itself is still given out; after
// that the counter stays one above it and further calls return nullopt.
std::optional<std::int64_t> Box::reserveKey() {
    if (_nextKey > StoreKey::maxIntegerKey) {
        return std::nullopt;
    }
    return _nextKey++;
}

QMetaObject::Connection Box::watch(QObject* context, std::function<void(const BoxEvent&)> callback,
                                   std::vector<StoreKey> keys, Qt::ConnectionType type) {
    // Qt drops the connection when context is destroyed, so the callback may use context without
    // disconnecting first.
    return connect(
        this, &Box::changed, context,
        [callback = std::move(callback), keys = std::move(keys)](const BoxEvent& event) {
            // An empty key list lets every event through.
            if (keys.empty() || std::find(keys.begin(), keys.end(), event.key) != keys.end()) {
                callback(event);
            }
        },
        type);
}

} // namespace platform
