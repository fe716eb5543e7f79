#include "talvano/state/http_logging_interceptor_protected.h"

#include <QRegularExpression>

namespace talvano {

bool HttpLoggingInterceptorProtected::isSensitivePath(const QString& path) {
    static const QRegularExpression userPrivate(
        QStringLiteral("^/user/[^/]+/(settings|call_history/.+/record)$"));
    return path == QLatin1String("/auth") || path == QLatin1String("/auth/refresh_token") ||
           path == QLatin1String("/auth/token") || userPrivate.match(path).hasMatch();
}

platform::RestRequest HttpLoggingInterceptorProtected::onRequest(platform::RestRequest request) const {
    if (isSensitivePath(request.path)) {
        request.sensitive = true;
    }
    return _inner.onRequest(std::move(request));
}

platform::RestResponse HttpLoggingInterceptorProtected::onResponse(platform::RestResponse response) const {
    if (isSensitivePath(response.request.path)) {
        response.request.sensitive = true;
    }
    return _inner.onResponse(std::move(response));
}

} // namespace talvano
