#pragma once

#include "platform/log/logger.h"
#include "platform/rest/rest_request.h"
#include "platform/rest/rest_response.h"

namespace talvano {

// The logging interceptor of both clients, at debug level: the request line with the
// full URL, headers without credentials and cookies, the answer's text and the
// closing lines. Requests whose bodies carry secrets (sign-in, refresh, the service
// token, user settings, call records) are marked sensitive here, so neither their
// bodies nor their answers reach the log.
class HttpLoggingInterceptorProtected {
public:
    explicit HttpLoggingInterceptorProtected(platform::Logger& log) : _log(&log) {}

    platform::RestRequest onRequest(platform::RestRequest request) const;
    platform::RestResponse onResponse(platform::RestResponse response) const;

    static bool isSensitivePath(const QString& path);

private:
    void headerLine(const QByteArray& name, const QByteArray& value) const;

    platform::Logger* _log;
};

} // namespace talvano
