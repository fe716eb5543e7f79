#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace host {

// Adds a page's credentials to the requests that go over https to the origin of the
// address the application loaded in it, and to no other request: not over http, not to
// another host or port, none while the page shows HTML the application gave.
//   "Authorization: Bearer <accessToken>" when the access token is not empty;
//   "X-Talvano-Token: <token>" when the token is not empty.
// A redirect is seen here too, but headers set then are not sent: what the first request
// carried goes on to where the origin redirects it. Runs on the UI thread (Qt WebEngine
// calls page interceptors there).
class PageRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    static constexpr const char* accessTokenHeader = "Authorization";
    static constexpr const char* tokenHeader = "X-Talvano-Token";

    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // The address the application loaded; an address that is not https, or none, stops
    // the credentials.
    void setLoadedUrl(const QUrl& url);
    void setToken(const QString& token) { _token = token; }
    void setAccessToken(const QString& accessToken) { _accessToken = accessToken; }

    // Whether `url` is over https at the loaded address's host and port.
    bool reachesOwnOrigin(const QUrl& url) const;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QString _host; // empty: no request gets credentials
    int _port = -1;
    QString _token;
    QString _accessToken;
};

} // namespace host
