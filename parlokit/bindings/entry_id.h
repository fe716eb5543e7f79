#pragma once

#include "platform/parlo/parlo_abi.h"

#include <cstddef>

namespace parlokit {

// One number per entry point of the binding library, in the order of the ABI
// list; the slot of an entry point in the per-context lookup cache.
enum class EntryId : std::size_t {
#define PARLOKIT_ENTRY_ID(RET, NAME, PARAMS) NAME,
    PARLO_ENTRY_POINTS(PARLOKIT_ENTRY_ID)
#undef PARLOKIT_ENTRY_ID
        count
};

inline constexpr std::size_t entryCount = static_cast<std::size_t>(EntryId::count);

} // namespace parlokit
