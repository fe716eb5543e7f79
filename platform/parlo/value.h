#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace platform::parlo {

using StringList = std::vector<std::string>;
using UIntList = std::vector<uint32_t>;
using IntList = std::vector<int32_t>;
using StringMap = std::map<std::string, std::string>;
using MapList = std::vector<StringMap>;
using StringIntMap = std::map<std::string, int32_t>;
using StringListMap = std::map<std::string, StringList>;
using CapabilityMap = std::map<std::string, StringListMap>;

// The out slot of a listener method that hands a value back to the engine.
struct OutSlot {
    bool operator==(const OutSlot&) const = default;
};

// One argument of a listener event, kept in engine form until the callback runs.
using Value = std::variant<std::monostate, std::string, bool, int32_t, double, float, StringList, StringMap,
                           MapList, StringIntMap, OutSlot>;

} // namespace platform::parlo
