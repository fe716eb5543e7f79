#pragma once

#include "platform/rest/rest_headers.h"
#include "platform/rest/rest_request.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// One HTTP answer as the client received it. Redirects are never followed, so
// a 3xx answer arrives here with its Location.
struct RestResponse {
    int status = 0;
    QUrl url;
    RestHeaders headers;
    QByteArray body;
    // The body decoded by its charset (see RestCharset); filled by the client.
    QString text;
    // The request as it was sent (after the request interceptors).
    RestRequest request;

    QByteArray contentType() const;
    // Every Set-Cookie value of the answer, in order.
    QList<QByteArray> setCookies() const;
    // The Location header resolved against the request URL; nullopt without one.
    std::optional<QUrl> location() const;

    bool isSuccess() const { return status >= 200 && status <= 299; }
};

} // namespace platform
