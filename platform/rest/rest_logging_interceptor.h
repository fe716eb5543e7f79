#pragma once

#include "platform/log/logger.h"
#include "platform/rest/rest_interceptors.h"

#include <QString>

namespace platform {

// `text` with the user info of every address in it ("amqp://user:password@host") replaced by "***".
QString maskUrlUserInfo(const QString& text);

// Writes each exchange to the log: method, URL without query, the headers
// except credentials and cookies, byte counts, and the answer's text for
// requests not marked sensitive (values under secret-looking JSON keys masked).
// Request bodies are never written; the user info of addresses never is.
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
    // The answer text as it may be logged (JSON with secret values and address user info masked,
    // cut to a few KiB); only a note for JSON nested too deeply to be walked.
    static QString loggableBody(const QString& text);

private:
    void write(const QString& line) const;
    static QString urlWithoutQuery(const QUrl& url);

    Logger* _log;
    LogLevel _level;
};

} // namespace platform
