/*
 * Loads locally served pages in the real browser engine and runs the card's ready script in them,
 * checking which messages come back. Two listeners on the controller fill the shared state: one
 * collects messages as text, the other counts completed page loads. Each step runs a script or a
 * load to its end, then lets the event loop turn until that state changes, so every wait depends
 * on what the listeners recorded before it.
 */
#include "host/plugins/webpane/webpane_plugin.h"
#include "platform/channels/plugin_registrar.h"
#include "support/page_server.h"
#include "support/run_task.h"
#include "talvano/state/webview/web_view_card_state_notifier.h"
#include "webpane/src/webview/cef_webview_controller.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class QuietLog final : public platform::Logger {
public:
    using platform::Logger::log;
    void log(platform::LogLevel, const QString&) override {}
};

// The card's ready script in the real browser engine: it waits for the card's main panel,
// however deep it appears, and then posts the handshake once.
TEST(CardReadyScriptInTheEngine, PostsTheHandshakeOnceWhenTheHeroPanelAppears) {
    testsupport::PageServer server;
    // The panel arrives one level below the added div and carries two class names, so a script
    // that looks only at direct children or compares the whole class attribute would miss it.
    server.pages[QStringLiteral("/card")] = QStringLiteral(R"(<html><body><div id="root"></div><script>
function addPanel() {
    var outer = document.createElement('div');
    var panel = document.createElement('section');
    panel.className = 'layout hero-panel';
    outer.appendChild(panel);
    document.getElementById('root').appendChild(outer);
}
</script></body></html>)");
    server.pages[QStringLiteral("/shown")] =
        QStringLiteral(R"(<html><body><div><p class="hero-panel">card</p></div></body></html>)");

    platform::PluginRegistrar registrar;
    host::WebpanePlugin::registerWithRegistrar(registrar);
    QuietLog log;
    webpane::CefWebviewController controller(registrar, log);
    QStringList messages;
    int completed = 0;
    const auto heard =
        controller.webMessage().listen([&](const webpane::CefWebviewController::WebMessage& m) {
            // The message is a variant and get_if gives null for its other alternative. That is
            // recorded as "error", so it spoils the list comparisons below instead of passing
            // unnoticed.
            if (const auto* map = std::get_if<nlohmann::ordered_json>(&m)) {
                messages << QString::fromStdString(map->dump());
            } else {
                messages << QStringLiteral("error");
            }
        });
    const auto loaded = controller.loadingState().listen([&](const webpane::CefPageLoadingState& state) {
        // The count only grows, so a later load is recognised by comparing with the value noted
        // before it.
        completed += state == webpane::CefPageLoadingState::navigationCompleted ? 1 : 0;
    });

    testsupport::runTask(controller.initialize(false, server.origin() + QStringLiteral("/card")),
                         std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed > 0; }, 15000));
    testsupport::runTask(controller.executeJavaScript(talvano::WebViewCardStateNotifier::readyScript));
    // Silence gives no event to wait for, so a fixed time has to pass before the list can be
    // judged empty.
    QTest::qWait(300);
    EXPECT_TRUE(messages.isEmpty()) << "posted before the panel exists";

    testsupport::runTask(controller.executeJavaScript(QStringLiteral("addPanel()")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 10000));
    // A second panel after the first message: a script still watching the page would post again
    // within the wait, and the list would hold two entries.
    testsupport::runTask(controller.executeJavaScript(QStringLiteral("addPanel()")));
    QTest::qWait(300);
    EXPECT_EQ(messages, QStringList{QStringLiteral("{\"internalEvent\":\"ready\"}")});

    // A page that already shows the panel is ready at once.
    const int before = completed;
    testsupport::runTask(controller.loadUrl(server.origin() + QStringLiteral("/shown")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed > before; }, 15000));
    testsupport::runTask(controller.executeJavaScript(talvano::WebViewCardStateNotifier::readyScript));
    // The list still holds the first page's message, so the second page's single post makes it
    // two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, 10000));
    EXPECT_EQ(messages.back(), QStringLiteral("{\"internalEvent\":\"ready\"}"));
}

} // namespace
