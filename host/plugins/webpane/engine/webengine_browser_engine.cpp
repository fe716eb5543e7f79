#include "host/plugins/webpane/engine/webengine_browser_engine.h"

#include "host/plugins/webpane/engine/authority_chain_check.h"
#include "host/plugins/webpane/engine/page_bridge.h"
#include "host/plugins/webpane/engine/page_request_interceptor.h"
#include "platform/rest/extra_ca.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkCookie>
#include <QOpenGLContext>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <stdexcept>

// Qt's own hook (exported, not in a public header): Qt WebEngine needs a global share
// context, which Qt makes only when told before the application object exists. The engine
// is opened long after that, so it sets one itself.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace host {

namespace {

Q_LOGGING_CATEGORY(pageMessages, "talvano.webpane.messages")

// The program's variable naming the PBX's certificate authority file (read at start).
constexpr const char* pbxCaFileVariable = "TALVANO_PBX_CA_FILE";

std::optional<QSslCertificate> readPbxAuthority() {
    if (!qEnvironmentVariableIsSet(pbxCaFileVariable)) {
        return std::nullopt;
    }
    try {
        return platform::readExtraCaFile(qEnvironmentVariable(pbxCaFileVariable));
    } catch (const platform::ExtraCaError&) {
        // The program refuses to start with such a file; here it vouches for nothing.
        return std::nullopt;
    }
}

// Where the marker cookies of a clearing are kept: a reserved name no request goes to.
constexpr const char* clearingMarkerHost = "cleared.talvano.invalid";

QUrl clearingMarkerOrigin() {
    return QUrl(QStringLiteral("https://") + QString::fromLatin1(clearingMarkerHost) + QLatin1Char('/'));
}

void ensureShareContext() {
    if (QOpenGLContext::globalShareContext() == nullptr) {
        auto* context = new QOpenGLContext(); // lives as long as the process
        context->create();
        qt_gl_set_global_share_context(context);
    }
}

// An origin as the engine reports it: scheme and host in lower case, the scheme's own
// port left out ("https://host:443/" and "https://HOST/" are one origin).
QString originOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1;
    const int port = url.port(defaultPort);
    QString origin = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower();
    if (port != defaultPort) {
        origin += QLatin1Char(':') + QString::number(port);
    }
    return origin;
}

// A text fit for a JavaScript string literal (the function's name).
bool isPlainName(const QString& name) {
    if (name.isEmpty()) {
        return false;
    }
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127) {
            return false;
        }
    }
    return true;
}

QString injectedScript(const QString& functionName) {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    file.open(QIODevice::ReadOnly);
    const QString channelJs = QString::fromUtf8(file.readAll());
    // Messages posted before the channel is up wait in order.
    return channelJs + QStringLiteral(R"JS(
(function () {
    var waiting = [];
    var bridge = null;
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.talvanoBridge;
        waiting.forEach(function (text) { bridge.post(text); });
        waiting = [];
    });
    window.%1 = function (text) {
        text = String(text);
        if (bridge) { bridge.post(text); } else { waiting.push(text); }
    };
})();
)JS")
                           .arg(functionName);
}

} // namespace

// A page that refuses to follow a redirect to another origin of a navigation that may
// have carried the page's credentials: headers once set go on with a redirected request,
// and the engine cannot take them off. The engine names no frame, so the frames are judged
// together: once a frame has gone to the page's own origin, any frame's redirect to another
// origin is refused until the application loads another address.
class CredentialedPage final : public QWebEnginePage {
public:
    CredentialedPage(QWebEngineProfile* profile, const PageRequestInterceptor& interceptor)
        : QWebEnginePage(profile), _interceptor(interceptor) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        const bool own = _interceptor.reachesOwnOrigin(url);
        if (type == NavigationTypeRedirect && !own && _interceptor.hasCredentials()) {
            const bool mayCarryCredentials = isMainFrame ? _interceptor.reachesOwnOrigin(_lastMainFrame)
                                                         : _subFrameWentToOwnOrigin;
            if (mayCarryCredentials) {
                qCDebug(pageMessages).noquote() << "refused a redirect to" << originOf(url);
                return false;
            }
        }
        if (isMainFrame) {
            _lastMainFrame = url;
        } else if (own) {
            _subFrameWentToOwnOrigin = true;
        }
        return true;
    }

public:
    // The application loads another address: frames of the old one are gone with it.
    void forgetFrames() { _subFrameWentToOwnOrigin = false; }

private:
    const PageRequestInterceptor& _interceptor;
    QUrl _lastMainFrame;
    bool _subFrameWentToOwnOrigin = false;
};

struct WebEngineBrowserEngine::Browser {
    // Made before the page and removed after it: the page only points to it.
    std::unique_ptr<PageRequestInterceptor> interceptor;
    std::unique_ptr<CredentialedPage> page;
    std::unique_ptr<QWebChannel> channel;
    std::unique_ptr<PageBridge> bridge;
    // Where messages may come from: the origin of the address the application loaded;
    // empty for HTML the application gave.
    QString allowedOrigin;
    bool html = false;
    bool ready = false;
};

WebEngineBrowserEngine::WebEngineBrowserEngine() : _pbxAuthority(readPbxAuthority()) {
    ensureShareContext();
}

void WebEngineBrowserEngine::start() {
    if (_profile) {
        return;
    }
    // The first profile starts the browser engine's own processes and threads.
    _profile = std::make_unique<QWebEngineProfile>();
    QObject::connect(_profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, _profile.get(),
                     [this](const QNetworkCookie& cookie) { cookieAdded(cookie); });
}

WebEngineBrowserEngine::~WebEngineBrowserEngine() {
    _browsers.clear(); // pages go before their profile
}

void WebEngineBrowserEngine::emitEvent(std::int64_t id, nlohmann::ordered_json event) {
    if (_sink) {
        _sink(id, std::move(event));
    }
}

std::int64_t WebEngineBrowserEngine::createBrowser(const BrowserOptions& options) {
    if (!isPlainName(options.webMessageFunction)) {
        throw std::invalid_argument("the message function's name is not a plain name");
    }
    start();
    const std::int64_t id = ++_lastId;
    auto browser = std::make_unique<Browser>();
    browser->interceptor = std::make_unique<PageRequestInterceptor>();
    browser->interceptor->setToken(options.token);
    browser->interceptor->setAccessToken(options.accessToken);
    browser->page = std::make_unique<CredentialedPage>(_profile.get(), *browser->interceptor);
    QWebEnginePage* page = browser->page.get();
    page->setUrlRequestInterceptor(browser->interceptor.get());
    Browser* self = browser.get();

    QWebEngineScript script;
    script.setName(QStringLiteral("talvano-message-function"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(injectedScript(options.webMessageFunction));
    page->scripts().insert(script);

    browser->bridge = std::make_unique<PageBridge>([this, id, self](const QString& text) {
        const QUrl shown = self->page->url();
        const bool allowed = self->html ? (shown.scheme() == QStringLiteral("data") || shown.isEmpty() ||
                                           shown.scheme() == QStringLiteral("about"))
                                        : originOf(shown) == self->allowedOrigin;
        if (allowed) {
            emitEvent(id, {{"type", "webMessage"}, {"value", text.toStdString()}});
        } else {
            // The origin only: the page's address may carry what its query holds.
            qCDebug(pageMessages).noquote()
                << "browser" << id << "refused a message from"
                << (shown.isEmpty() ? QStringLiteral("(no page)") : originOf(shown));
        }
    });
    browser->channel = std::make_unique<QWebChannel>();
    browser->channel->registerObject(QStringLiteral("talvanoBridge"), browser->bridge.get());
    page->setWebChannel(browser->channel.get(), QWebEngineScript::MainWorld);

    QObject::connect(page, &QWebEnginePage::loadStarted, page, [this, id] {
        emitEvent(id, {{"type", "loadingState"}, {"value", 0}});
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [this, id, self](bool) {
        if (!self->ready) {
            self->ready = true;
            emitEvent(id, {{"type", "browserState"}, {"value", 1}});
        }
        emitEvent(id, {{"type", "loadingState"}, {"value", 1}});
    });
    QObject::connect(page, &QWebEnginePage::titleChanged, page, [this, id](const QString& title) {
        emitEvent(id, {{"type", "titleChanged"}, {"value", title.toStdString()}});
    });
    QObject::connect(page, &QWebEnginePage::urlChanged, page, [this, id, self](const QUrl& url) {
        // HTML the application gave (a sign-in form that posts itself) hands the page to the
        // address it first goes to: that origin becomes the page's own, as if loaded directly.
        if (self->html && url.scheme() == QStringLiteral("https")) {
            self->html = false;
            self->allowedOrigin = originOf(url);
            self->interceptor->setLoadedUrl(url);
        }
        emitEvent(id, {{"type", "urlChanged"}, {"value", url.toString().toStdString()}});
    });
    QObject::connect(page, &QWebEnginePage::certificateError, page,
                     [this](const QWebEngineCertificateError& reported) { decideCertificate(reported); });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                     [this, id](QWebEnginePage::RenderProcessTerminationStatus, int) {
                         emitEvent(id, {{"type", "browserState"}, {"value", 2}});
                     });

    _browsers.emplace(id, std::move(browser));
    emitEvent(id, {{"type", "browserState"}, {"value", 0}});
    load(*self, options.startUrl, options.isHTML);
    return id;
}

void WebEngineBrowserEngine::load(Browser& browser, const QString& urlOrHtml, bool isHTML) {
    browser.html = isHTML;
    browser.page->forgetFrames();
    if (isHTML) {
        browser.allowedOrigin.clear();
        browser.interceptor->setLoadedUrl(QUrl());
        browser.page->setHtml(urlOrHtml);
        return;
    }
    const QUrl url(urlOrHtml);
    browser.allowedOrigin = originOf(url);
    browser.interceptor->setLoadedUrl(url);
    browser.page->load(url);
}

void WebEngineBrowserEngine::clearAllCookies(std::int64_t browserId) {
    QWebEngineCookieStore* store = _profile->cookieStore();
    store->deleteAllCookies();
    // The store reports no end of a deletion, but does its work in order and reports each
    // cookie it adds: a marker set after the deletion is reported once the deletion is done.
    QNetworkCookie marker(QByteArrayLiteral("talvano-cleared-") + QByteArray::number(++_lastClearing),
                          QByteArrayLiteral("1"));
    marker.setDomain(QString::fromLatin1(clearingMarkerHost));
    marker.setPath(QStringLiteral("/"));
    _clearings.emplace(marker.name(), browserId);
    store->setCookie(marker, clearingMarkerOrigin());
}

void WebEngineBrowserEngine::cookieAdded(const QNetworkCookie& cookie) {
    const auto it = _clearings.find(cookie.name());
    if (it == _clearings.end()) {
        return;
    }
    const std::int64_t browserId = it->second;
    _clearings.erase(it);
    _profile->cookieStore()->deleteCookie(cookie, clearingMarkerOrigin());
    if (_browsers.count(browserId) != 0) {
        emitEvent(browserId, {{"type", "browserEvent"}, {"value", 1}});
    }
}

void WebEngineBrowserEngine::decideCertificate(const QWebEngineCertificateError& reported) {
    QWebEngineCertificateError error = reported;
    // Only an unknown authority is what the PBX's own authority can answer for; any other
    // fault of the certificate stays one.
    const bool vouched = _pbxAuthority && error.isOverridable() &&
                         error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
                         chainLeadsToAuthority(error.certificateChain(), *_pbxAuthority, error.url().host());
    if (vouched) {
        error.acceptCertificate();
    } else {
        error.rejectCertificate();
    }
}

bool WebEngineBrowserEngine::command(std::int64_t browserId, const QString& method,
                                     const nlohmann::ordered_json& argument) {
    const auto it = _browsers.find(browserId);
    if (it == _browsers.end()) {
        return false;
    }
    Browser& browser = *it->second;
    const QString text =
        argument.is_string() ? QString::fromStdString(argument.get<std::string>()) : QString();
    if (method == QStringLiteral("loadUrl")) {
        load(browser, text, false);
    } else if (method == QStringLiteral("loadHTML")) {
        load(browser, text, true);
    } else if (method == QStringLiteral("executeJavaScript")) {
        browser.page->runJavaScript(text, QWebEngineScript::MainWorld);
    } else if (method == QStringLiteral("setToken")) {
        browser.interceptor->setToken(text);
        emitEvent(browserId, {{"type", "browserEvent"}, {"value", 2}});
    } else if (method == QStringLiteral("clearAllCookies")) {
        clearAllCookies(browserId);
    } else if (method != QStringLiteral("petTexture")) {
        return false;
    }
    return true;
}

} // namespace host

extern "C" Q_DECL_EXPORT host::BrowserEngine* talvano_create_browser_engine() {
    try {
        return new host::WebEngineBrowserEngine();
    } catch (...) {
        return nullptr;
    }
}
