#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace host {

// Adds a page's credentials to the page's own requests: over https to the origin of the
// address the application loaded, made by that origin (not by a frame of another origin
// inside it) while the page shown is of that origin; none while the page shows HTML the
// application gave.
//   "Authorization: Bearer <accessToken>" when the access token is not empty;
//   "X-Talvano-Token: <token>" when the token is not empty.
// Headers once set go on with a request wherever it is redirected, so a navigation that
// may have carried them is refused when it is redirected to another origin (the engine's
// CredentialedPage). Runs on the UI thread (Qt WebEngine calls page interceptors there).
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
    // Whether any credential would be added.
    bool hasCredentials() const;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QString _host; // empty: no request gets credentials
    int _port = -1;
    QString _token;
    QString _accessToken;
};

} // namespace host
