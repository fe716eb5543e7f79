#pragma once

#include "platform/store/store_key.h"
#include "platform/store/store_value.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

class Box;

// The writes of one logical change. Store::write commits them in one SQLite transaction: all of
// them land, or none (and the boxes stay as they were). Reads during the change see the boxes as
// they were before it.
class StoreBatch {
public:
    void put(Box& box, const StoreKey& key, StoreValue value);
    // The new entry's integer key, taken at once and never handed out again (also when the change
    // fails); nothing when the box has no integer key left.
    std::optional<std::int64_t> add(Box& box, StoreValue value);
    void deleteKey(Box& box, const StoreKey& key);
    void clear(Box& box);

    bool isEmpty() const { return _operations.empty(); }

private:
    friend class Store;

    struct Operation {
        enum class Kind { put, remove, clear };
        Kind kind = Kind::put;
        Box* box = nullptr;
        StoreKey key;
        StoreValue value;
    };

    std::vector<Operation> _operations;
};

} // namespace platform
