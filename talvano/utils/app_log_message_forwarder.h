#pragma once

#include "platform/log/logger.h"

namespace talvano {

// Feeds Qt's own messages (qDebug, qWarning, ... of Qt and the libraries)
// into a log, warnings and worse at error level, and then hands each to the
// handler that was installed before (Qt's default writes to standard error). Qt's message handler is
// process-wide, so the host makes one, for the main instance's log, and at
// most one exists at a time; destroying it puts the previous handler back.
// Messages from other threads are carried over to the thread that made the
// forwarder. Make and destroy it on that thread; it must not outlive the log.
class AppLogMessageForwarder {
public:
    // Throws std::logic_error when another forwarder is installed.
    explicit AppLogMessageForwarder(platform::Logger& log);
    ~AppLogMessageForwarder();
    // Whether one is installed now.
    static bool installed();
    AppLogMessageForwarder(const AppLogMessageForwarder&) = delete;
    AppLogMessageForwarder& operator=(const AppLogMessageForwarder&) = delete;
};

} // namespace talvano
