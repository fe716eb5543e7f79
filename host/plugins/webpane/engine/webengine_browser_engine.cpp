#include "host/plugins/webpane/engine/webengine_browser_engine.h"

#include "host/plugins/webpane/engine/authority_chain_check.h"
#include "host/plugins/webpane/engine/page_bridge.h"
#include "host/plugins/webpane/engine/page_request_interceptor.h"
#include "platform/rest/extra_ca.h"

#include <QFile>
#include <QOpenGLContext>
#include <QTimer>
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

void ensureShareContext() {
    if (QOpenGLContext::globalShareContext() == nullptr) {
        auto* context = new QOpenGLContext(); // lives as long as the process
        context->create();
        qt_gl_set_global_share_context(context);
    }
}

QString originOf(const QUrl& url) {
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') +
           QString::number(url.port(-1));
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

struct WebEngineBrowserEngine::Browser {
    // Made before the page and removed after it: the page only points to it.
    std::unique_ptr<PageRequestInterceptor> interceptor;
    std::unique_ptr<QWebEnginePage> page;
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
    _profile = std::make_unique<QWebEngineProfile>();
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
    const std::int64_t id = ++_lastId;
    auto browser = std::make_unique<Browser>();
    browser->interceptor = std::make_unique<PageRequestInterceptor>();
    browser->interceptor->setToken(options.token);
    browser->interceptor->setAccessToken(options.accessToken);
    browser->page = std::make_unique<QWebEnginePage>(_profile.get());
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
        _profile->cookieStore()->deleteAllCookies();
        // The store works through the event loop; the notice follows the deletion request.
        QTimer::singleShot(0, browser.page.get(), [this, browserId] {
            emitEvent(browserId, {{"type", "browserEvent"}, {"value", 1}});
        });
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
