#include "platform/rest/rest_response.h"

namespace platform {

QByteArray RestResponse::contentType() const {
    return headers.value("Content-Type").value_or(QByteArray());
}

QList<QByteArray> RestResponse::setCookies() const {
    return headers.values("Set-Cookie");
}

std::optional<QUrl> RestResponse::location() const {
    const auto value = headers.value("Location");
    if (!value || value->trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QUrl target = QUrl::fromEncoded(value->trimmed());
    return url.isValid() ? url.resolved(target) : target;
}

} // namespace platform
