/*
 * Writes each request and answer to the debug log and passes it on, changing nothing but the
 * sensitive flag. Both directions set that flag from the path; for answers it decides whether the
 * text is logged. Headers go through headerLine(), which drops the secret ones and masks user info
 * in the rest.
 */
#include "talvano/state/http_logging_interceptor_protected.h"

#include "platform/rest/rest_error.h"
#include "platform/rest/rest_logging_interceptor.h"

#include <QRegularExpression>

namespace talvano {

namespace {

QString loggableUrl(const QUrl& url) {
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

// A header may hold an address with a user and password in it.
QString withoutUserInfo(QString text) {
    static const QRegularExpression userInfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/?#\s@]*@)"));
    return text.replace(userInfo, QStringLiteral("\\1***@"));
}

QString methodName(platform::HttpMethod method) {
    return QString::fromLatin1(platform::httpMethodName(method));
}

} // namespace

bool HttpLoggingInterceptorProtected::isSensitivePath(const QString& path) {
    // Anchored at both ends: "/user/7/settings" and "/user/7/call_history/12/record" match, but
    // the plain list "/user/7/call_history" does not.
    static const QRegularExpression userPrivate(
        QStringLiteral("^/user/[^/]+/(settings|call_history/.+/record)$"));
    return path == QLatin1String("/auth") || path == QLatin1String("/auth/refresh_token") ||
           path == QLatin1String("/auth/token") || userPrivate.match(path).hasMatch();
}

void HttpLoggingInterceptorProtected::headerLine(const QByteArray& name, const QByteArray& value) const {
    if (!platform::RestLoggingInterceptor::isSecretHeader(name)) {
        _log->debug(QString::fromLatin1(name) + QStringLiteral(": ") +
                    withoutUserInfo(QString::fromLatin1(value)));
    }
}

platform::RestRequest HttpLoggingInterceptorProtected::onRequest(platform::RestRequest request) const {
    if (isSensitivePath(request.path)) {
        // Only ever raised: a request already marked by its sender stays marked.
        request.sensitive = true;
    }
    const QString method = methodName(request.method);
    QString where;
    // The URL may fail to build. The line then takes what describe() gives after its first space,
    // so logging does not stop the request.
    try {
        // No query of these APIs carries a secret.
        where = loggableUrl(request.url());
    } catch (const platform::RestError&) {
        where = request.describe().section(QLatin1Char(' '), 1);
    }
    _log->debug(QStringLiteral("--> %1 %2").arg(method, where));
    for (const auto& [name, value] : request.headers.entries()) {
        headerLine(name, value);
    }
    if (request.hasBody()) {
        // Just the size of a request body is logged, never its content.
        _log->debug(
            QStringLiteral("--> END %1 (%2-byte body)").arg(method).arg(request.encodedBody().size()));
    } else {
        _log->debug(QStringLiteral("--> END %1").arg(method));
    }
    return request;
}

platform::RestResponse HttpLoggingInterceptorProtected::onResponse(platform::RestResponse response) const {
    if (isSensitivePath(response.request.path)) {
        response.request.sensitive = true;
    }
    const QString method = methodName(response.request.method);
    // The URL is filled in last, since a later arg() could take a percent escape in it, such as
    // %20, for a place marker.
    _log->debug(QStringLiteral("<-- %1 %2").arg(response.status).arg(loggableUrl(response.url)));
    for (const auto& [name, value] : response.headers.entries()) {
        headerLine(name, value);
    }
    // A sensitive answer still shows its status, headers and size; only the text is left out.
    if (!response.request.sensitive && !response.text.isEmpty()) {
        _log->debug(platform::RestLoggingInterceptor::loggableBody(response.text));
    }
    // Answers close with "--> END" as well: readers of this log match on that line.
    if (response.body.isEmpty()) {
        _log->debug(QStringLiteral("--> END %1").arg(method));
    } else {
        _log->debug(QStringLiteral("--> END %1 (%2-byte body)").arg(method).arg(response.body.size()));
    }
    return response;
}

} // namespace talvano
