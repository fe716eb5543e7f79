#pragma once

#include "platform/log/logger.h"
#include "talvano/models/window_type.h"

#include <functional>
#include <optional>

namespace talvano {

// Decides which events a window's log writes. The main window writes an event
// when its level's rank (error 2, warning 3, info 4, anything else 5) is at
// most the "logLevel" setting, 3 when unset; sub-windows write everything.
class TalvanoLogFilter {
public:
    // Reads the "logLevel" setting; nothing when it is not set.
    using LogLevelReader = std::function<std::optional<int>()>;

    static constexpr int defaultLogLevel = 3;

    TalvanoLogFilter(WindowType windowType, LogLevelReader logLevel);

    // Never throws: a reader that fails, or an event logged while the reader
    // itself runs (a settings store that logs), gets the default level.
    bool shouldLog(platform::LogLevel level) const;

    static int rank(platform::LogLevel level);

private:
    int currentLogLevel() const;

    WindowType _windowType;
    LogLevelReader _logLevel;
    mutable bool _reading = false;
};

} // namespace talvano
