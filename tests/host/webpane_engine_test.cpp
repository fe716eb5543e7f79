#include "host/plugins/webpane/webpane_plugin.h"
#include "platform/channels/plugin_registrar.h"
#include "support/page_server.h"
#include "support/run_task.h"
#include "talvano/models/webview/campaign_started.h"
#include "talvano/models/webview/webview_message.h"
#include "webpane/src/webview/cef_webview_controller.h"

#include <QFile>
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

bool mapsMention(const char* text) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    maps.open(QIODevice::ReadOnly);
    return maps.readAll().contains(text);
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

} // namespace
