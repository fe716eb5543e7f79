#include "fixtures/fake_pbx/demo_pages.h"
#include "host/plugins/webpane/webpane_plugin.h"
#include "platform/channels/plugin_registrar.h"
#include "support/run_task.h"
#include "talvano/models/webview/campaign.h"
#include "talvano/models/webview/campaign_client_call.h"
#include "talvano/models/webview/campaign_ended.h"
#include "talvano/models/webview/campaign_started.h"
#include "talvano/models/webview/webview_message.h"
#include "webpane/src/webview/cef_webview_controller.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

class QuietLog final : public platform::Logger {
public:
    using platform::Logger::log;
    void log(platform::LogLevel, const QString&) override {}
};

// A plain HTTP server on 127.0.0.1 that serves fixed pages by path.
class PageServer {
public:
    PageServer() {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    std::map<QString, QString> pages;

private:
    void answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> first = request.left(request.indexOf('\r')).split(' ');
        const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
        const auto it = pages.find(path);
        const QByteArray body = it == pages.end() ? QByteArray("not here") : it->second.toUtf8();
        socket->write((it == pages.end() ? "HTTP/1.0 404 Not Found\r\n" : "HTTP/1.0 200 OK\r\n") +
                      QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ") +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer _server;
};

bool mapsMention(const char* text) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    maps.open(QIODevice::ReadOnly);
    return maps.readAll().contains(text);
}

// The real engine library, opened by the plug-in as the program opens it, against pages on
// 127.0.0.1: the injected function, the origin check and the application's answers.
TEST(WebEngineHost, PagesOfTheirOwnOriginTalkToTheApplicationAndOthersAreNotHeard) {
    ASSERT_FALSE(mapsMention("libQt6WebEngineCore")) << "the browser engine is mapped before any page";
    PageServer own;
    PageServer stranger;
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

    testsupport::runTask(controller.initialize(false, own.origin() + QStringLiteral("/")),
                         std::chrono::seconds(30));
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
    const auto* campaign =
        dynamic_cast<const talvano::Campaign*>(talvano::WebviewMessage::fromWebview(begin).body.get());
    ASSERT_NE(campaign, nullptr);
    EXPECT_EQ(campaign->id, 1);

    testsupport::runTask(controller.executeJavaScript(
        talvano::WebviewMessage(std::make_shared<talvano::CampaignStarted>(1)).toWebview()));
    const auto call = pressOnceShown("Call", 1);
    ASSERT_EQ(call.value("type", std::string()), "campaign_client_call") << call.dump();
    const auto* client = dynamic_cast<const talvano::CampaignClientCall*>(
        talvano::WebviewMessage::fromWebview(call).body.get());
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
    const auto* ended =
        dynamic_cast<const talvano::CampaignEnded*>(talvano::WebviewMessage::fromWebview(end).body.get());
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(press("Call").value("type", std::string()), "no_button") << "clients after the campaign";
    EXPECT_EQ(press("Start campaign").value("type", std::string()), "campaign_begin");
}

} // namespace
