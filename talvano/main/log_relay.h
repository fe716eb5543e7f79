#pragma once

#include "platform/log/logger.h"

namespace talvano {

// Hands events on to the window's log once it exists and drops them before: the
// store opens before the log starts, and nothing of that time reaches the log file.
class LogRelay final : public platform::Logger {
public:
    using platform::Logger::log;
    void log(platform::LogLevel level, const QString& message) override {
        if (_target) {
            _target->log(level, message);
        }
    }
    void setTarget(platform::Logger* target) { _target = target; }

private:
    platform::Logger* _target = nullptr;
};

} // namespace talvano
