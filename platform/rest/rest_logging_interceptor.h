#pragma once

#include "platform/log/logger.h"
#include "platform/rest/rest_interceptors.h"

#include <QString>

namespace platform {

// Writes each exchange to the log: method, URL without query, the headers
// except credentials and cookies, byte counts, and the answer's text for
// requests not marked sensitive (values under secret-looking JSON keys masked).
// Request bodies are never written.
class RestLoggingInterceptor {
public:
    explicit RestLoggingInterceptor(Logger& log, LogLevel level = LogLevel::debug)
        : _log(&log), _level(level) {}

    RestRequest onRequest(RestRequest request) const;
    RestResponse onResponse(RestResponse response) const;

    RequestInterceptor requestInterceptor() const;
    ResponseInterceptor responseInterceptor() const;

    // Authorization, Proxy-Authorization, Cookie, Set-Cookie.
    static bool isSecretHeader(const QByteArray& name);
    // The answer text as it may be logged (JSON with secret values masked, cut to a few KiB).
    static QString loggableBody(const QString& text);

private:
    static QString urlWithoutQuery(const QUrl& url);

    Logger* _log;
    LogLevel _level;
};

} // namespace platform
