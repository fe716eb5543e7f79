/*
 * Passes each event through the filter, the printer and the output in turn, and stops any
 * exception on the way so that logging cannot break its caller.
 */
#include "talvano/utils/app_log.h"

#include <chrono>
#include <cstdio>
#include <utility>

namespace talvano {

AppLog::AppLog(TalvanoLogFilter filter, AppLogPrinter printer, std::unique_ptr<LogStorageOutput> output)
    : _filter(std::move(filter)), _printer(printer), _output(std::move(output)) {}

void AppLog::log(platform::LogLevel level, const QString& message) {
    // Taken first, so the stamp excludes time spent filtering and printing.
    const auto time = std::chrono::system_clock::now();
    try {
        if (!_filter.shouldLog(level)) {
            return;
        }
        _output->output(_printer.log(level, time, message));
    } catch (...) {
        std::fputs("AppLog: an event could not be written\n", stdout);
        std::fflush(stdout);
    }
}

} // namespace talvano
