#pragma once

#include "platform/parlo/handle.h"

#include <cstdint>
#include <vector>

namespace platform::parlo {

enum class ListenerKind { Call = 0, Configuration = 1, Presence = 2, Video = 3 };
inline constexpr int listenerKindCount = 4;

using AnyFn = void (*)();

// What the engine keeps of a listener proxy: the application copies nothing back.
struct ListenerRecord {
    ListenerKind kind = ListenerKind::Call;
    uint64_t token = 0;
    int32_t queueId = -1;
    void* object = nullptr;
    std::vector<AnyFn> slots;
};

struct ProxyHandle : Handle {
    ProxyHandle(HandleKind k, ListenerRecord r) : Handle(k), record(std::move(r)) {}
    ListenerRecord record;
};

} // namespace platform::parlo
