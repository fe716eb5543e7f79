#pragma once

#include "platform/log/logger.h"

namespace parlokit {

// The engine's own log lines (the SIP stack's among them) into one of the application's logs, written on
// the thread that installed it. An engine without a log sink leaves them on standard error alone.
class EngineLog {
public:
    // Replaces the log installed before; the log must stay until remove().
    static void install(platform::Logger& log);
    // Lines still on their way to the log are dropped.
    static void remove(const platform::Logger& log);
};

} // namespace parlokit
