#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace parlokit {

// The engine's wait result, indexed by the value the engine returns.
enum class WaitCallbackResult { stopped = 0, hasIncoming = 1, timedOut = 2 };

// nullopt for a value the engine must not return.
inline std::optional<WaitCallbackResult> waitCallbackResultFromNative(uint8_t value) {
    switch (value) {
    case 0:
        return WaitCallbackResult::stopped;
    case 1:
        return WaitCallbackResult::hasIncoming;
    case 2:
        return WaitCallbackResult::timedOut;
    default:
        return std::nullopt;
    }
}

inline QString waitCallbackResultName(WaitCallbackResult value) {
    switch (value) {
    case WaitCallbackResult::stopped:
        return QStringLiteral("WaitCallbackResult.stopped");
    case WaitCallbackResult::hasIncoming:
        return QStringLiteral("WaitCallbackResult.hasIncoming");
    case WaitCallbackResult::timedOut:
        return QStringLiteral("WaitCallbackResult.timedOut");
    }
    return {};
}

} // namespace parlokit
