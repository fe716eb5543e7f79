/*
 * Lets an event through when its rank is within a limit that the main window asks its reader for
 * at each event.
 */
#include "talvano/utils/talvano_log_filter.h"

#include <utility>

namespace talvano {

TalvanoLogFilter::TalvanoLogFilter(WindowType windowType, LogLevelReader logLevel)
    : _windowType(windowType), _logLevel(std::move(logLevel)) {}

int TalvanoLogFilter::rank(platform::LogLevel level) {
    switch (level) {
    case platform::LogLevel::error:
        return 2;
    case platform::LogLevel::warning:
        return 3;
    case platform::LogLevel::info:
        return 4;
    case platform::LogLevel::verbose:
    case platform::LogLevel::debug:
    case platform::LogLevel::wtf:
        return 5;
    }
    return 5;
}

bool TalvanoLogFilter::shouldLog(platform::LogLevel level) const {
    if (_windowType != WindowType::main) {
        return true;
    }
    // With the default of 3, error (2) and warning (3) pass and info (4) does not.
    return rank(level) <= currentLogLevel();
}

int TalvanoLogFilter::currentLogLevel() const {
    if (!_logLevel || _reading) {
        return defaultLogLevel;
    }
    // Set before the call: if the reader logs, the nested shouldLog takes the default instead of
    // recursing without end.
    _reading = true;
    std::optional<int> value;
    try {
        value = _logLevel();
    } catch (...) {
        // The exception stops here so that _reading is still cleared below.
        value.reset();
    }
    _reading = false;
    return value.value_or(defaultLogLevel);
}

} // namespace talvano
