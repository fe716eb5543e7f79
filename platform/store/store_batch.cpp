/*
 * Collects changes as a list of operations in call order and writes nothing to the database
 * itself.
 */
#include "platform/store/store_batch.h"

#include "platform/store/box.h"

namespace platform {

void StoreBatch::put(Box& box, const StoreKey& key, StoreValue value) {
    // The operation keeps only the box's address, so the box must still exist when the batch is
    // committed.
    _operations.push_back({Operation::Kind::put, &box, key, std::move(value)});
}

std::optional<std::int64_t> StoreBatch::add(Box& box, StoreValue value) {
    const auto key = box.reserveKey();
    if (key) {
        put(box, StoreKey(static_cast<long long>(*key)), std::move(value));
    }
    return key;
}

void StoreBatch::deleteKey(Box& box, const StoreKey& key) {
    _operations.push_back({Operation::Kind::remove, &box, key, {}});
}

void StoreBatch::clear(Box& box) {
    _operations.push_back({Operation::Kind::clear, &box, {}, {}});
}

} // namespace platform
