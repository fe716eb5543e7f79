#pragma once

#include "platform/log/logger.h"
#include "platform/rest/rest_logging_interceptor.h"

namespace talvano {

// The logging interceptor of both clients. Requests whose bodies carry secrets
// (sign-in, refresh, the service token, user settings, call records) are marked
// sensitive here, so neither their bodies nor their answers reach the log;
// credentials and cookie headers never do.
class HttpLoggingInterceptorProtected {
public:
    explicit HttpLoggingInterceptorProtected(platform::Logger& log)
        : _inner(log, platform::LogLevel::debug) {}

    platform::RestRequest onRequest(platform::RestRequest request) const;
    platform::RestResponse onResponse(platform::RestResponse response) const;

    static bool isSensitivePath(const QString& path);

private:
    platform::RestLoggingInterceptor _inner;
};

} // namespace talvano
