/*
 * Assembles a window's log from filter, printer and file output; whether to use colours is decided
 * here, when the log is built, not for each event.
 */
#include "talvano/utils/app_log_init.h"

#include <utility>

namespace talvano {

std::unique_ptr<AppLog> initLogger(WindowType windowType, const QString& appLogs,
                                   TalvanoLogFilter::LogLevelReader logLevel) {
    return std::make_unique<AppLog>(
        TalvanoLogFilter(windowType, std::move(logLevel)), AppLogPrinter(AppLogPrinter::stdoutSupportsAnsi()),
        std::make_unique<LogStorageOutput>(appLogs, QStringLiteral("ui-") + windowTypeText(windowType)));
}

} // namespace talvano
