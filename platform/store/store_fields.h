#pragma once

#include "platform/store/store_value.h"

#include <cstdint>
#include <map>

namespace platform {

// The (field number, value) pairs of a stored record. Unknown numbers are simply never asked for;
// a missing field reads as null.
class StoreFields {
public:
    void set(std::uint8_t number, StoreValue value) { _fields[number] = std::move(value); }

    bool has(std::uint8_t number) const { return _fields.count(number) != 0; }
    // Null when the field is missing.
    const StoreValue& value(std::uint8_t number) const;
    // The field's value; throws StoreError when it is missing or null.
    const StoreValue& required(std::uint8_t number) const;

private:
    std::map<std::uint8_t, StoreValue> _fields;
};

} // namespace platform
