#pragma once

#include "host/plugins/webpane/browser_engine.h"

#include <QByteArray>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>

class QWebEnginePage;
class QWebEngineProfile;
class QWebChannel;
class QWebEngineCertificateError;
class QNetworkCookie;

namespace host {

class PageBridge;

// Browsers on Qt WebEngine: one off-the-record profile, one page per browser, no view.
// The page's messages come through a web channel object that only the injected function
// uses, and only while the main frame shows the page's own origin.
//
// Credentials: a page's "token" and "accessToken" go with its requests over https to the
// host and port of the address the application loaded in it, as the headers
//   Authorization: Bearer <accessToken>      (when the access token is not empty)
//   X-Talvano-Token: <token>                 (when the token is not empty; "setToken"
//                                             replaces it and reports browserEvent 2)
// and with no other request: not over http, not to another host or port, none for HTML
// the application gave. They are never logged. A request that the origin itself redirects
// elsewhere keeps the headers it was sent with (Qt WebEngine can neither change them there nor
// tell such a redirect of an image, script or fetch from a request made there directly), so
// a navigation of the page or of its frames that may carry them is not followed to another
// origin.
//
// Certificates: besides the system's authorities, a server certificate is accepted when
// its chain leads to the PBX's own authority, the PEM file named by TALVANO_PBX_CA_FILE,
// and names the server; every other certificate error refuses the page.
class WebEngineBrowserEngine final : public BrowserEngine {
public:
    WebEngineBrowserEngine();
    ~WebEngineBrowserEngine() override;

    void setEventSink(EventSink sink) override { _sink = std::move(sink); }
    void start() override;
    std::int64_t createBrowser(const BrowserOptions& options) override;
    bool command(std::int64_t browserId, const QString& method,
                 const nlohmann::ordered_json& argument) override;

private:
    struct Browser;

    void emitEvent(std::int64_t id, nlohmann::ordered_json event);
    void load(Browser& browser, const QString& urlOrHtml, bool isHTML);
    void decideCertificate(const QWebEngineCertificateError& reported);
    // Deletes every cookie of the profile; the browser reports browserEvent 1 once that is done.
    void clearAllCookies(std::int64_t browserId);
    void cookieAdded(const QNetworkCookie& cookie);

    EventSink _sink;
    std::optional<QSslCertificate> _pbxAuthority;
    std::unique_ptr<QWebEngineProfile> _profile;
    std::map<std::int64_t, std::unique_ptr<Browser>> _browsers;
    std::int64_t _lastId = 0;
    // The marker cookie of each running clearing, by name, and the browser that asked.
    std::map<QByteArray, std::int64_t> _clearings;
    std::int64_t _lastClearing = 0;
};

} // namespace host
