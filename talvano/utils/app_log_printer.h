#pragma once

#include "platform/log/logger.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace talvano {

// Formats one event as one line: label, "TIME: ", local time, message, e.g.
//   [I] TIME: 2026-05-04T09:30:00.123456 signed in
// A message with line breaks stays one line of the result. With colours the
// label is wrapped in an ANSI 256-colour sequence (debug stays plain), in the
// file and on standard output alike.
class AppLogPrinter {
public:
    explicit AppLogPrinter(bool colors);

    QStringList log(platform::LogLevel level, std::chrono::system_clock::time_point time,
                    const QString& message) const;

    static QString label(platform::LogLevel level);
    // Local time in ISO-8601 form without a zone: three digits of
    // milliseconds, and three more of microseconds when they are not zero.
    static QString formatTime(std::chrono::system_clock::time_point time);
    // Standard output is a terminal and TERM names one that is not "dumb".
    static bool stdoutSupportsAnsi();

private:
    bool _colors;
};

} // namespace talvano
