#pragma once

#include "platform/log/logger.h"
#include "talvano/utils/app_log_printer.h"
#include "talvano/utils/log_storage_output.h"
#include "talvano/utils/talvano_log_filter.h"

#include <memory>

namespace talvano {

// The log of one application instance (one per window, never shared): each
// event is stamped with the local time, filtered, printed as one line and
// written to the window type's file and to standard output. Logging never
// throws. Use it on the instance's UI thread; records of other threads come
// in through AppLogMessageForwarder.
//
// The log writes what it is given. Callers never pass passwords, tokens,
// cookies, captcha answers or broker credentials: requests, replies, start
// arguments and addresses are logged with such values left out.
class AppLog final : public platform::Logger {
public:
    AppLog(TalvanoLogFilter filter, AppLogPrinter printer, std::unique_ptr<LogStorageOutput> output);

    using platform::Logger::log;
    void log(platform::LogLevel level, const QString& message) override;

    void wtf(const QString& message) { log(platform::LogLevel::wtf, message); }

    const LogStorageOutput& output() const noexcept { return *_output; }

private:
    TalvanoLogFilter _filter;
    AppLogPrinter _printer;
    std::unique_ptr<LogStorageOutput> _output;
};

} // namespace talvano
