#include "fixtures/fake_pbx/demo_pages.h"
#include "fixtures/fake_pbx/test_certificates.h"
#include "host/plugins/webpane/webpane_plugin.h"
#include "platform/channels/plugin_registrar.h"
#include "support/page_server.h"
#include "support/run_task.h"
#include "talvano/models/webview/campaign.h"
#include "talvano/models/webview/campaign_client_call.h"
#include "talvano/models/webview/campaign_ended.h"
#include "talvano/models/webview/campaign_started.h"
#include "talvano/models/webview/webview_message.h"
#include "webpane/src/webview/cef_webview_controller.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaMethod>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

// Qt's signal spy hook (exported by Qt Core, declared in its private headers), as QtTest's
// signal dump uses it.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signalOrMethodIndex, void** argv);
    using EndCallback = void (*)(QObject* caller, int signalOrMethodIndex);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

namespace {

using testsupport::PageServer;

class QuietLog final : public platform::Logger {
public:
    using platform::Logger::log;
    void log(platform::LogLevel, const QString&) override {}
};

// The PBX's certificate authority as the program is given it: a PEM file named by
// TALVANO_PBX_CA_FILE, set for the life of this object.
class PbxAuthorityFile {
public:
    explicit PbxAuthorityFile(const fakepbx::TestCertificates& certificates) {
        const QString path = _folder.filePath(QStringLiteral("ca.pem"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(certificates.caCertificatePem()));
        file.close();
        qputenv(variable, QFile::encodeName(path));
    }
    ~PbxAuthorityFile() { qunsetenv(variable); }
    PbxAuthorityFile(const PbxAuthorityFile&) = delete;
    PbxAuthorityFile& operator=(const PbxAuthorityFile&) = delete;

private:
    static constexpr const char* variable = "TALVANO_PBX_CA_FILE";
    QTemporaryDir _folder;
};

bool mapsMention(const char* text) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    maps.open(QIODevice::ReadOnly);
    return maps.readAll().contains(text);
}

// As root the browser would end the program at its start unless its sandbox is turned off;
// the engine is then not opened, and pages are refused as not available.
TEST(WebEngineHost, AsRootWithTheSandboxOnTheEngineIsNotOpened) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "runs only as root";
    }
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    const bool opened = host::WebpanePlugin::openEngineLibrary() != nullptr;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    EXPECT_FALSE(opened);
}

// The real engine library, opened by the plug-in as the program opens it, against pages on
// 127.0.0.1: the injected function, the origin check and the application's answers.
TEST(WebEngineHost, PagesOfTheirOwnOriginTalkToTheApplicationAndOthersAreNotHeard) {
    ASSERT_FALSE(mapsMention("libQt6WebEngineCore")) << "the browser engine is mapped before any page";
    testsupport::PageServer own;
    testsupport::PageServer stranger;
    own.pages[QStringLiteral("/")] = QStringLiteral(R"(<html><head><title>Card</title></head><body>
<iframe src="%1/frame"></iframe>
<script>
window.addEventListener('message', function (e) {
    if (e.data && e.data.type === 'campaign_beginned') {
        postToTalvano(JSON.stringify({type: 'echo', id: e.data.message.id}));
    }
});
postToTalvano(JSON.stringify({type: 'hello', frames: window.frames.length}));
</script></body></html>)")
                                         .arg(stranger.origin());
    own.pages[QStringLiteral("/leave")] =
        QStringLiteral("<script>location.href = '%1/other';</script>").arg(stranger.origin());
    stranger.pages[QStringLiteral("/frame")] = QStringLiteral(R"(<script>
if (window.postToTalvano) { postToTalvano('{"type":"from_frame"}'); }
try { parent.postToTalvano('{"type":"through_parent"}'); } catch (e) {}
</script>)");
    stranger.pages[QStringLiteral("/other")] =
        QStringLiteral(R"(<html><head><title>Other</title></head><body><script>
postToTalvano('{"type":"stranger"}');
setTimeout(function () { document.title = 'posted'; }, 50);
</script></body></html>)");

    platform::PluginRegistrar registrar;
    host::WebpanePlugin::registerWithRegistrar(registrar);
    QuietLog log;
    webpane::CefWebviewController controller(registrar, log);
    QStringList messages;
    QStringList titles;
    const auto heard =
        controller.webMessage().listen([&](const webpane::CefWebviewController::WebMessage& m) {
            if (const auto* map = std::get_if<nlohmann::ordered_json>(&m)) {
                messages << QString::fromStdString(map->value("type", std::string()));
            }
        });
    const auto titled = controller.titleChanged().listen([&](const QString& title) { titles << title; });

    // How long the UI thread is held while the first page opens the engine: the longest
    // gap between two turns of the event loop, written down for the record, never asserted.
    QElapsedTimer clock;
    qint64 lastTurn = 0;
    qint64 longestStall = 0;
    QTimer turns;
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTurn);
        lastTurn = now;
    });
    clock.start();
    turns.start();
    testsupport::runTask(controller.initialize(false, own.origin() + QStringLiteral("/")),
                         std::chrono::seconds(30));
    turns.stop();
    RecordProperty("longestStallMs", static_cast<int>(longestStall));
    std::printf("opening the engine for the first page: longest UI stall %lld ms, ready after %lld ms\n",
                static_cast<long long>(longestStall), static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(controller.value());
    EXPECT_TRUE(mapsMention("libQt6WebEngineCore")) << "the check reads the process's own maps";
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains(QStringLiteral("hello")); }, 15000));

    // The application answers with window.postMessage; the page hears an object.
    const talvano::WebviewMessage answer(std::make_shared<talvano::CampaignStarted>(12));
    testsupport::runTask(controller.executeJavaScript(answer.toWebview()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains(QStringLiteral("echo")); }, 10000));

    // The page itself goes to another origin: what it posts there is not heard.
    testsupport::runTask(controller.loadUrl(own.origin() + QStringLiteral("/leave")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles.contains(QStringLiteral("posted")); }, 15000));
    QTest::qWait(200);
    EXPECT_EQ(messages, QStringList({"hello", "echo"})) << "a frame or another origin was heard";

    // Signing out clears the cookies, then shows a blank page: each step is reported.
    std::vector<webpane::CefWebviewEvent> events;
    int completed = 0;
    const auto told =
        controller.browserEvent().listen([&](const webpane::CefWebviewEvent& e) { events.push_back(e); });
    const auto loaded = controller.loadingState().listen([&](const webpane::CefPageLoadingState& state) {
        completed += state == webpane::CefPageLoadingState::navigationCompleted ? 1 : 0;
    });
    testsupport::runTask(controller.clearAllCookies());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(events.begin(), events.end(), webpane::CefWebviewEvent::cookiesCleared) !=
                   events.end();
        },
        5000));
    testsupport::runTask(controller.loadUrl(QStringLiteral("about:blank")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return completed > 0; }, 10000))
        << "no completed navigation to about:blank";
}

// The debug lines of the engine's message check while it lives.
class RefusalLines {
public:
    RefusalLines() {
        lines().clear();
        _previous = qInstallMessageHandler(&RefusalLines::handle);
    }
    ~RefusalLines() { qInstallMessageHandler(_previous); }
    RefusalLines(const RefusalLines&) = delete;
    RefusalLines& operator=(const RefusalLines&) = delete;
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtDebugMsg && context.category != nullptr &&
            QLatin1String(context.category) == QLatin1String("talvano.webpane.messages")) {
            lines() << message;
        }
    }
    QtMessageHandler _previous = nullptr;
};

// One browser made through the plug-in and the controller, as the pages make theirs.
struct EngineBrowser {
    platform::PluginRegistrar registrar;
    std::shared_ptr<host::WebpanePlugin> plugin = host::WebpanePlugin::registerWithRegistrar(registrar);
    QuietLog log;
    webpane::CefWebviewController controller{registrar, log};
    QStringList titles;
    int completed = 0;
    std::vector<webpane::CefWebviewEvent> events;
    platform::Subscription titled =
        controller.titleChanged().listen([this](const QString& t) { titles << t; });
    platform::Subscription loaded =
        controller.loadingState().listen([this](const webpane::CefPageLoadingState& state) {
            completed += state == webpane::CefPageLoadingState::navigationCompleted ? 1 : 0;
        });
    platform::Subscription told =
        controller.browserEvent().listen([this](const webpane::CefWebviewEvent& e) { events.push_back(e); });
};

QByteArray header(const PageServer::Request* request, const char* name) {
    if (request == nullptr) {
        return "(no request)";
    }
    const auto it = request->headers.find(name);
    return it == request->headers.end() ? QByteArray() : it->second;
}

// The page's token and access token go with its requests over https to the origin the
// application loaded, and with no request elsewhere: another port, another host, plain
// http, or a page the application loaded over http.
TEST(WebEngineHost, TokensGoOnlyOverHttpsToTheOriginTheApplicationLoaded) {
    const auto certificates = fakepbx::TestCertificates::create();
    PbxAuthorityFile authority(*certificates);
    PageServer own(certificates.get());
    PageServer otherPort(certificates.get());
    PageServer otherHost(certificates.get(), QHostAddress(QStringLiteral("127.0.0.2")));
    PageServer plain;
    own.pages[QStringLiteral("/")] = QStringLiteral(R"(<html><head><title>Account</title></head><body><script>
function load(url) { var i = new Image(); i.src = url; document.body.appendChild(i); }
load('/own.png');
load('%1/port.png');
load('%2/host.png');
load('%3/plain.png');
</script></body></html>)")
                                         .arg(otherPort.origin(), otherHost.origin(), plain.origin());
    plain.pages[QStringLiteral("/page")] = QStringLiteral(
        "<html><head><title>Plain</title></head><body><img src=\"/plain-own.png\"></body></html>");

    EngineBrowser browser;
    testsupport::runTask(browser.controller.initialize(false, own.origin() + QStringLiteral("/"),
                                                       QStringLiteral("tk-1"), QStringLiteral("ak-1")),
                         std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return own.find(QStringLiteral("/own.png")) && otherPort.find(QStringLiteral("/port.png")) &&
                   otherHost.find(QStringLiteral("/host.png")) && plain.find(QStringLiteral("/plain.png"));
        },
        15000))
        << "not every request of the page arrived";

    struct Case {
        const char* name;
        const PageServer* server;
        QString path;
        QByteArray bearer; // empty: none
        QByteArray token;
    };
    const std::vector<Case> cases = {
        {"the page itself", &own, QStringLiteral("/"), "Bearer ak-1", "tk-1"},
        {"its own origin", &own, QStringLiteral("/own.png"), "Bearer ak-1", "tk-1"},
        {"another port", &otherPort, QStringLiteral("/port.png"), "", ""},
        {"another host", &otherHost, QStringLiteral("/host.png"), "", ""},
        {"plain http", &plain, QStringLiteral("/plain.png"), "", ""},
    };
    for (const auto& c : cases) {
        const PageServer::Request* request = c.server->find(c.path);
        EXPECT_EQ(header(request, "authorization"), c.bearer) << c.name;
        EXPECT_EQ(header(request, "x-talvano-token"), c.token) << c.name;
    }

    // A new token replaces the old one in the page's next requests and is announced.
    testsupport::runTask(browser.controller.setToken(QStringLiteral("tk-2")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(browser.events.begin(), browser.events.end(),
                             webpane::CefWebviewEvent::tokenUpdated) != browser.events.end();
        },
        5000));
    testsupport::runTask(browser.controller.executeJavaScript(QStringLiteral("load('/after.png')")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.find(QStringLiteral("/after.png")) != nullptr; }, 10000));
    EXPECT_EQ(header(own.find(QStringLiteral("/after.png")), "x-talvano-token"), "tk-2");
    EXPECT_EQ(header(own.find(QStringLiteral("/after.png")), "authorization"), "Bearer ak-1");

    // A page the application loads over http gets no credentials, not even from itself.
    testsupport::runTask(browser.controller.loadUrl(plain.origin() + QStringLiteral("/page")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return plain.find(QStringLiteral("/plain-own.png")) != nullptr; }, 10000));
    for (const QString& path : {QStringLiteral("/page"), QStringLiteral("/plain-own.png")}) {
        EXPECT_EQ(header(plain.find(path), "authorization"), QByteArray()) << path.toStdString();
        EXPECT_EQ(header(plain.find(path), "x-talvano-token"), QByteArray()) << path.toStdString();
    }
    for (const auto& request : otherPort.requests) {
        EXPECT_FALSE(request.headers.count("authorization") || request.headers.count("x-talvano-token"))
            << request.path.toStdString();
    }
}

// Credentials belong to the page's own requests: a frame of another origin inside the page
// that asks the origin for something gets none, and no navigation of the page or of a frame
// that the origin redirects to another port or host arrives there with them, whatever the
// other frames of the page do meanwhile.
TEST(WebEngineHost, CredentialsReachNoOtherOriginThroughAFrameOrARedirect) {
    const auto certificates = fakepbx::TestCertificates::create();
    PbxAuthorityFile authority(*certificates);
    PageServer own(certificates.get());
    PageServer framed(certificates.get(), QHostAddress(QStringLiteral("127.0.0.2")));
    PageServer otherPort(certificates.get());
    PageServer otherHost(certificates.get(), QHostAddress(QStringLiteral("127.0.0.2")));
    own.pages[QStringLiteral("/")] = QStringLiteral(R"(<html><head><title>Account</title></head><body>
<iframe src="/go-frame"></iframe>
<iframe src="%1/frame"></iframe>
<script>
function load(url) { var i = new Image(); i.src = url; document.body.appendChild(i); }
load('/own.png');
</script></body></html>)")
                                         .arg(framed.origin());
    framed.pages[QStringLiteral("/frame")] = QStringLiteral(R"(<html><body><script>
var i = new Image(); i.src = '%1/from-frame.png'; document.body.appendChild(i);
fetch('%1/from-frame-xhr', {mode: 'no-cors'}).catch(function () {});
</script></body></html>)")
                                                 .arg(own.origin());
    own.redirects[QStringLiteral("/go-frame")] = otherPort.origin() + QStringLiteral("/frame-landing");
    own.redirects[QStringLiteral("/go-port")] = otherPort.origin() + QStringLiteral("/landing");
    own.redirects[QStringLiteral("/go-host")] = otherHost.origin() + QStringLiteral("/landing");
    for (PageServer* server : {&otherPort, &otherHost}) {
        server->pages[QStringLiteral("/landing")] =
            QStringLiteral("<html><head><title>Landing</title></head></html>");
    }

    EngineBrowser browser;
    testsupport::runTask(browser.controller.initialize(false, own.origin() + QStringLiteral("/"),
                                                       QStringLiteral("tk-1"), QStringLiteral("ak-1")),
                         std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return own.find(QStringLiteral("/from-frame.png")) &&
                   own.find(QStringLiteral("/from-frame-xhr")) && own.find(QStringLiteral("/go-frame"));
        },
        15000))
        << "not every request of the page arrived";
    EXPECT_EQ(header(own.find(QStringLiteral("/own.png")), "x-talvano-token"), "tk-1");
    EXPECT_EQ(header(own.find(QStringLiteral("/go-frame")), "x-talvano-token"), "tk-1");
    for (const char* path : {"/from-frame.png", "/from-frame-xhr"}) {
        EXPECT_EQ(header(own.find(QString::fromLatin1(path)), "authorization"), QByteArray()) << path;
        EXPECT_EQ(header(own.find(QString::fromLatin1(path)), "x-talvano-token"), QByteArray()) << path;
    }

    // Navigations the origin redirects elsewhere.
    for (const char* path : {"/go-port", "/go-host"}) {
        const int before = browser.completed;
        testsupport::runTask(browser.controller.loadUrl(own.origin() + QString::fromLatin1(path)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser.completed > before; }, 15000)) << path;
        ASSERT_NE(own.find(QString::fromLatin1(path)), nullptr) << path;
    }
    QTest::qWait(300);
    for (const PageServer* server : {&otherPort, &otherHost}) {
        for (const auto& request : server->requests) {
            EXPECT_FALSE(request.headers.count("authorization") || request.headers.count("x-talvano-token"))
                << request.path.toStdString() << " arrived with credentials";
        }
    }
}

// An address written with its scheme's own port is the same origin as the one the engine
// reports without it: the page's messages are heard. A message from another origin is
// refused, and a debug line names the origin it came from.
TEST(WebEngineHost, AnAddressWithItsDefaultPortIsItsOwnOriginAndRefusalsAreLogged) {
    PageServer own(nullptr, QHostAddress(QStringLiteral("127.0.0.35")), 80);
    if (!own.listening()) {
        GTEST_SKIP() << "port 80 of 127.0.0.35 cannot be had";
    }
    PageServer stranger;
    own.pages[QStringLiteral("/")] = QStringLiteral(
        "<html><head><title>Own</title></head><body><script>postToTalvano('{\"type\":\"hello\"}');"
        "</script></body></html>");
    stranger.pages[QStringLiteral("/other")] = QStringLiteral(
        "<html><head><title>Other</title></head><body><script>postToTalvano('{\"type\":\"stranger\"}');"
        "setTimeout(function () { document.title = 'posted'; }, 50);</script></body></html>");

    RefusalLines refusals;
    EngineBrowser browser;
    QStringList messages;
    const auto heard =
        browser.controller.webMessage().listen([&](const webpane::CefWebviewController::WebMessage& m) {
            if (const auto* map = std::get_if<nlohmann::ordered_json>(&m)) {
                messages << QString::fromStdString(map->value("type", std::string()));
            }
        });
    testsupport::runTask(browser.controller.initialize(false, QStringLiteral("http://127.0.0.35:80/")),
                         std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains(QStringLiteral("hello")); }, 15000))
        << "the page's own message was not heard";

    // The page itself goes to another origin.
    testsupport::runTask(browser.controller.executeJavaScript(
        QStringLiteral("location.href = '%1/other'").arg(stranger.origin())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.titles.contains(QStringLiteral("posted")); }, 15000));
    QTest::qWait(200);
    EXPECT_EQ(messages, QStringList{QStringLiteral("hello")});
    ASSERT_EQ(RefusalLines::lines().size(), 1) << RefusalLines::lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        RefusalLines::lines().front().endsWith(QStringLiteral("refused a message from ") + stranger.origin()))
        << RefusalLines::lines().front().toStdString();
}

// The cookies of the engine's store as the store itself reports them. The engine keeps its
// profile to itself, so the store's signals are heard through Qt's signal spy hook (the one
// QtTest's signal dump uses); its markers of a clearing are left out.
class EngineCookies {
public:
    EngineCookies() {
        _current = this;
        qt_register_signal_spy_callbacks(&_callbacks);
    }
    ~EngineCookies() {
        qt_register_signal_spy_callbacks(nullptr);
        _current = nullptr;
    }
    EngineCookies(const EngineCookies&) = delete;
    EngineCookies& operator=(const EngineCookies&) = delete;

    const std::set<QByteArray>& held() const { return _held; }
    int removed() const { return _removed; }

private:
    // Called for every signal of the process, on whichever thread emits it. The browser
    // engine's own objects come from code built without type information, which the
    // sanitizer's check of the dynamic type cannot follow: that check is left off here.
    __attribute__((no_sanitize("vptr"))) static void signalBegin(QObject* caller, int signalIndex,
                                                                 void** argv) {
        if (_current == nullptr || qstrcmp(caller->metaObject()->className(), "QWebEngineCookieStore") != 0) {
            return;
        }
        const QByteArray name = signalName(caller->metaObject(), signalIndex);
        const auto& cookie = *static_cast<const QNetworkCookie*>(argv[1]);
        if (cookie.name().startsWith("talvano-cleared-")) {
            return;
        }
        const QByteArray key = cookie.domain().toUtf8() + ' ' + cookie.name();
        if (name == "cookieAdded") {
            _current->_held.insert(key);
        } else if (name == "cookieRemoved") {
            _current->_removed += _current->_held.erase(key) != 0 ? 1 : 0;
        }
    }
    // The spy is told a signal's index among the class's signals only.
    static QByteArray signalName(const QMetaObject* meta, int signalIndex) {
        int seen = 0;
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && seen++ == signalIndex) {
                return method.name();
            }
        }
        return {};
    }

    static inline EngineCookies* _current = nullptr;
    QSignalSpyCallbackSet _callbacks{&EngineCookies::signalBegin, nullptr, nullptr, nullptr};
    std::set<QByteArray> _held;
    int _removed = 0;
};

// "Cookies cleared" is told once the deletion has been done: when it is told, the store
// has reported every cookie removed, the page's very next request carries no cookie, and
// the page sees none.
TEST(WebEngineHost, CookiesClearedIsToldOnceNoCookieIsLeft) {
    const auto certificates = fakepbx::TestCertificates::create();
    PbxAuthorityFile authority(*certificates);
    PageServer own(certificates.get());
    own.pages[QStringLiteral("/")] = QStringLiteral(R"(<html><head><title>Account</title></head><body><script>
function load(url) { var i = new Image(); i.src = url; document.body.appendChild(i); }
for (var n = 0; n < 150; ++n) { document.cookie = 'c' + n + '=v' + n + '; path=/; Secure'; }
load('/before.png');
</script></body></html>)");

    EngineCookies store;
    EngineBrowser browser;
    std::vector<nlohmann::ordered_json> heard;
    const auto listening =
        browser.controller.webMessage().listen([&](const webpane::CefWebviewController::WebMessage& m) {
            if (const auto* json = std::get_if<nlohmann::ordered_json>(&m)) {
                heard.push_back(*json);
            }
        });
    std::optional<QCoro::Task<void>> probe;
    std::optional<std::size_t> heldWhenTold;
    const auto told = browser.controller.browserEvent().listen([&](const webpane::CefWebviewEvent& e) {
        if (e == webpane::CefWebviewEvent::cookiesCleared && !probe) {
            heldWhenTold = store.held().size();
            probe.emplace(browser.controller.executeJavaScript(QStringLiteral(
                "load('/after.png'); postToTalvano(JSON.stringify({cookie: document.cookie}));")));
        }
    });
    testsupport::runTask(browser.controller.initialize(false, own.origin() + QStringLiteral("/")),
                         std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.find(QStringLiteral("/before.png")) != nullptr; }, 15000));
    ASSERT_TRUE(header(own.find(QStringLiteral("/before.png")), "cookie").contains("c149=v149"))
        << "the page set no cookie";
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.held().size() == 150; }, 10000))
        << "the store reported " << store.held().size() << " cookies";

    testsupport::runTask(browser.controller.clearAllCookies());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !heard.empty() && own.find(QStringLiteral("/after.png")); }, 10000));
    testsupport::runTask(std::move(*probe));
    EXPECT_EQ(heldWhenTold, std::optional<std::size_t>(0)) << "told while the store still held cookies";
    EXPECT_EQ(store.removed(), 150);
    EXPECT_EQ(heard.front(), nlohmann::ordered_json({{"cookie", ""}}));
    EXPECT_EQ(header(own.find(QStringLiteral("/after.png")), "cookie"), QByteArray());
    EXPECT_EQ(
        std::count(browser.events.begin(), browser.events.end(), webpane::CefWebviewEvent::cookiesCleared),
        1);
}

// A sign-in form the application gives as HTML posts itself to its https address; the page
// it lands on is then the browser's own origin: its messages are heard, those of a page it
// goes to next on another origin are not.
TEST(WebEngineHost, AFormGivenAsHtmlHandsThePageToTheOriginItPostsTo) {
    const auto certificates = fakepbx::TestCertificates::create();
    PbxAuthorityFile authority(*certificates);
    PageServer card(certificates.get());
    PageServer elsewhere(certificates.get());
    card.pages[QStringLiteral("/card")] =
        QStringLiteral("<html><head><title>Card</title></head><body><script>"
                       "window.postToTalvano('{\"internalEvent\":\"ready\"}');</script></body></html>");
    elsewhere.pages[QStringLiteral("/other")] =
        QStringLiteral("<html><head><title>Other</title></head><body><script>"
                       "window.postToTalvano('{\"from\":\"other\"}');</script></body></html>");
    const QString gateway =
        QStringLiteral("<!DOCTYPE html><html><body onload=\"document.getElementById('f').submit()\">"
                       "<form id=\"f\" method=\"post\" action=\"%1/card\"><input type=\"hidden\" name=\"a\" "
                       "value=\"b\"></form></body></html>")
            .arg(card.origin());

    EngineBrowser browser;
    std::vector<nlohmann::ordered_json> heard;
    const auto listening =
        browser.controller.webMessage().listen([&](const webpane::CefWebviewController::WebMessage& m) {
            if (const auto* json = std::get_if<nlohmann::ordered_json>(&m)) {
                heard.push_back(*json);
            }
        });
    testsupport::runTask(browser.controller.initialize(true, gateway), std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 15000)) << "the card's message was not heard";
    EXPECT_EQ(heard.front(), nlohmann::ordered_json({{"internalEvent", "ready"}}));
    ASSERT_NE(card.find(QStringLiteral("/card")), nullptr);

    testsupport::runTask(browser.controller.executeJavaScript(
        QStringLiteral("location.href = '%1/other'").arg(elsewhere.origin())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.titles.contains(QStringLiteral("Other")); }, 15000));
    QTest::qWait(300);
    EXPECT_EQ(heard.size(), 1U) << "a page of another origin is not heard";
}

// Pages load over https when the server's certificate comes from the PBX's own authority
// and names the server; with another authority, another name or no authority file, the
// page is refused and no request reaches the server.
TEST(WebEngineHost, OnlyCertificatesOfThePbxAuthorityForTheServersNameAreTrusted) {
    const auto pbx = fakepbx::TestCertificates::create("PBX CA");
    const auto stranger = fakepbx::TestCertificates::create("Stranger CA");
    struct Case {
        const char* name;
        const fakepbx::TestCertificates* certificates;
        QString address;
        bool authorityFile;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"the PBX authority, for this address", pbx.get(), QStringLiteral("127.0.0.1"), true, true},
        {"another authority", stranger.get(), QStringLiteral("127.0.0.1"), true, false},
        {"the PBX authority, for another name", pbx.get(), QStringLiteral("127.0.0.3"), true, false},
        {"no authority file", pbx.get(), QStringLiteral("127.0.0.1"), false, false},
    };
    for (const auto& c : cases) {
        std::optional<PbxAuthorityFile> authority;
        if (c.authorityFile) {
            authority.emplace(*pbx);
        }
        PageServer server(c.certificates, QHostAddress(c.address));
        server.pages[QStringLiteral("/")] = QStringLiteral("<html><head><title>Served</title></head></html>");
        EngineBrowser browser;
        testsupport::runTask(browser.controller.initialize(false, server.origin() + QStringLiteral("/")),
                             std::chrono::seconds(30));
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser.completed > 0; }, 10000)) << c.name;
        QTest::qWait(200);
        EXPECT_EQ(server.find(QStringLiteral("/")) != nullptr, c.loads) << c.name;
        EXPECT_EQ(browser.titles.contains(QStringLiteral("Served")), c.loads) << c.name;
    }
}

// The demo PBX's personal-account page in the real engine, pressed as a user would press it:
// only its visible buttons, each posting a message that the application decodes, and the
// application's answer opening the clients of the campaign.
TEST(WebEngineHost, TheDemoAccountPageRunsACampaignThroughTheApplicationsMessages) {
    PageServer pbx;
    pbx.pages[QString::fromLatin1(fakepbx::DemoPages::accountPath)] =
        QString::fromStdString(fakepbx::DemoPages::accountPage());
    platform::PluginRegistrar registrar;
    host::WebpanePlugin::registerWithRegistrar(registrar);
    QuietLog log;
    webpane::CefWebviewController controller(registrar, log);
    std::vector<nlohmann::ordered_json> posted;
    int completed = 0;
    const auto heard =
        controller.webMessage().listen([&](const webpane::CefWebviewController::WebMessage& m) {
            if (const auto* map = std::get_if<nlohmann::ordered_json>(&m)) {
                posted.push_back(*map);
            }
        });
    const auto loaded = controller.loadingState().listen([&](const webpane::CefPageLoadingState& state) {
        completed += state == webpane::CefPageLoadingState::navigationCompleted ? 1 : 0;
    });
    testsupport::runTask(
        controller.initialize(false, pbx.origin() + QString::fromLatin1(fakepbx::DemoPages::accountPath)),
        std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed > 0; }, 15000));

    // Runs `script` in the page and gives the one message it leads to.
    const auto next = [&](const QString& script) {
        const std::size_t before = posted.size();
        testsupport::runTask(controller.executeJavaScript(script));
        if (!QTest::qWaitFor([&] { return posted.size() > before; }, 10000)) {
            return nlohmann::ordered_json();
        }
        EXPECT_EQ(posted.size(), before + 1);
        return posted[before];
    };
    // Presses the `nth` visible button of that label; without one the page says so itself.
    const auto press = [&](const char* label, int nth = 0) {
        return next(QStringLiteral(R"((function () {
  var shown = Array.prototype.filter.call(document.querySelectorAll("button"), function (b) {
    return b.textContent === %1 && b.offsetParent !== null;
  });
  if (shown[%2]) { shown[%2].click(); } else { postToTalvano('{"type":"no_button"}'); }
})())")
                        .arg(QString::fromStdString(nlohmann::json(label).dump()))
                        .arg(nth));
    };
    // Until the application's answer has arrived the clients stay hidden.
    const auto pressOnceShown = [&](const char* label, int nth) {
        nlohmann::ordered_json message;
        for (int attempt = 0; attempt < 50; ++attempt) {
            message = press(label, nth);
            if (message.value("type", std::string()) != "no_button") {
                break;
            }
            QTest::qWait(50);
        }
        return message;
    };

    EXPECT_EQ(press("Call").value("type", std::string()), "no_button") << "clients before the campaign";
    EXPECT_EQ(press("End campaign").value("type", std::string()), "no_button");
    const auto begin = press("Start campaign");
    EXPECT_EQ(begin.dump(), R"({"type":"campaign_begin","message":{"id":1,"name":"Demo campaign"}})");
    const talvano::WebviewMessage beginMessage = talvano::WebviewMessage::fromWebview(begin);
    const auto* campaign = dynamic_cast<const talvano::Campaign*>(beginMessage.body.get());
    ASSERT_NE(campaign, nullptr);
    EXPECT_EQ(campaign->id, 1);

    testsupport::runTask(controller.executeJavaScript(
        talvano::WebviewMessage(std::make_shared<talvano::CampaignStarted>(1)).toWebview()));
    const auto call = pressOnceShown("Call", 1);
    ASSERT_EQ(call.value("type", std::string()), "campaign_client_call") << call.dump();
    const talvano::WebviewMessage callMessage = talvano::WebviewMessage::fromWebview(call);
    const auto* client = dynamic_cast<const talvano::CampaignClientCall*>(callMessage.body.get());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->id, 2);
    EXPECT_EQ(client->name, QString::fromUtf8(fakepbx::DemoPages::campaignClients()[1].name));
    EXPECT_TRUE(call["message"]["externalId"].is_null());
    EXPECT_EQ(call["message"]["statusId"], 0);
    EXPECT_EQ(call["message"]["number0"], fakepbx::DemoPages::campaignClients()[1].number);

    // The page lists what the application told it.
    const auto shown =
        next(QStringLiteral("postToTalvano(JSON.stringify({type: 'shown', text: document.body.innerText}))"));
    EXPECT_NE(shown.value("text", std::string()).find(R"({"type":"campaign_beginned","message":{"id":1}})"),
              std::string::npos)
        << shown.dump();

    const auto end = press("End campaign");
    EXPECT_EQ(end.dump(), R"({"type":"campaign_end","message":{"id":1}})");
    const talvano::WebviewMessage endMessage = talvano::WebviewMessage::fromWebview(end);
    const auto* ended = dynamic_cast<const talvano::CampaignEnded*>(endMessage.body.get());
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(press("Call").value("type", std::string()), "no_button") << "clients after the campaign";
    EXPECT_EQ(press("Start campaign").value("type", std::string()), "campaign_begin");
}

} // namespace
