/*
 * Formats a log event as a single list entry: level label, local time, then the message. Only the
 * label is coloured, so the rest of the line keeps the terminal's own colour. Whether colours are
 * used is fixed by the constructor's flag, which a caller can take from the terminal check at the
 * end.
 */
#include "talvano/utils/app_log_printer.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>
#include <optional>
#include <unistd.h>

namespace talvano {

namespace {

// Codes of the 256-colour terminal palette; none leaves the label without escape sequences, as for
// debug.
std::optional<int> colorOf(platform::LogLevel level) {
    switch (level) {
    case platform::LogLevel::verbose:
        return 244;
    case platform::LogLevel::debug:
        return std::nullopt;
    case platform::LogLevel::info:
        return 12;
    case platform::LogLevel::warning:
        return 208;
    case platform::LogLevel::error:
        return 196;
    case platform::LogLevel::wtf:
        return 199;
    }
    return std::nullopt;
}

} // namespace

AppLogPrinter::AppLogPrinter(bool colors) : _colors(colors) {}

QStringList AppLogPrinter::log(platform::LogLevel level, std::chrono::system_clock::time_point time,
                               const QString& message) const {
    QString text = label(level);
    if (_colors) {
        if (const auto color = colorOf(level)) {
            text = QStringLiteral("\x1b[38;5;%1m").arg(*color) + text + QStringLiteral("\x1b[0m");
        }
    }
    return {text + QStringLiteral(" TIME: ") + formatTime(time) + QLatin1Char(' ') + message};
}

QString AppLogPrinter::label(platform::LogLevel level) {
    switch (level) {
    case platform::LogLevel::verbose:
        return QStringLiteral("[V]");
    case platform::LogLevel::debug:
        return QStringLiteral("[D]");
    case platform::LogLevel::info:
        return QStringLiteral("[I]");
    case platform::LogLevel::warning:
        return QStringLiteral("[W]");
    case platform::LogLevel::error:
        return QStringLiteral("[E]");
    case platform::LogLevel::wtf:
        return QStringLiteral("[WTF]");
    }
    return QStringLiteral("[D]");
}

QString AppLogPrinter::formatTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Rounding down, not towards zero, keeps the remainder between 0 and 999999 even for times
    // before 1970.
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto micros = duration_cast<microseconds>(time - seconds).count();
    const std::time_t whole = system_clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&whole, &local);
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                     local.tm_sec, static_cast<int>(micros / 1000));
    // Microseconds appear only when they are not zero: a remainder of 123456 prints as .123456,
    // but 5000 prints as .005.
    if (micros % 1000 != 0) {
        text += QString::asprintf("%03d", static_cast<int>(micros % 1000));
    }
    return text;
}

bool AppLogPrinter::stdoutSupportsAnsi() {
    const QByteArray term = qgetenv("TERM");
    // Output sent to a file or pipe fails the isatty test, which keeps escape sequences out of it.
    return isatty(STDOUT_FILENO) == 1 && !term.isEmpty() && term != "dumb";
}

} // namespace talvano
