#include "host/plugins/webpane/engine/page_request_interceptor.h"

#include <QWebEngineUrlRequestInfo>

namespace host {

namespace {

const QString https = QStringLiteral("https");
constexpr int httpsPort = 443;

// A value with a line break or NUL would end the header early (and the engine stops
// the process on it): such a value is left out.
bool fitsInHeader(const QByteArray& value) {
    return !value.isEmpty() && !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

} // namespace

void PageRequestInterceptor::setLoadedUrl(const QUrl& url) {
    if (url.isValid() && url.scheme() == https && !url.host().isEmpty()) {
        _host = url.host();
        _port = url.port(httpsPort);
    } else {
        _host.clear();
        _port = -1;
    }
}

bool PageRequestInterceptor::reachesOwnOrigin(const QUrl& url) const {
    return !_host.isEmpty() && url.scheme() == https && url.host() == _host && url.port(httpsPort) == _port;
}

bool PageRequestInterceptor::hasCredentials() const {
    return !_host.isEmpty() && (fitsInHeader(_accessToken.toUtf8()) || fitsInHeader(_token.toUtf8()));
}

void PageRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {

    if (!reachesOwnOrigin(info.requestUrl()) || !reachesOwnOrigin(info.firstPartyUrl())) {
        return;
    }
    // A navigation the application started has no initiator; anything else is made by a
    // frame, which must be of the page's own origin.
    const QUrl initiator = info.initiator();
    if (!initiator.isEmpty() && !reachesOwnOrigin(initiator)) {
        return;
    }
    const QByteArray bearer = _accessToken.toUtf8();
    if (fitsInHeader(bearer)) {
        info.setHttpHeader(accessTokenHeader, "Bearer " + bearer);
    }
    const QByteArray token = _token.toUtf8();
    if (fitsInHeader(token)) {
        info.setHttpHeader(tokenHeader, token);
    }
}

} // namespace host
