/*
 * Checks the webpane plug-in over a platform channel registrar, first with raw method calls and
 * then through CefWebviewController. Each test registers the plug-in with a factory for the
 * engine, and the tests that count factory runs rely on it being called at the first createBrowser
 * and not at registration. The fake engine writes into a Record owned by the test body, so a test
 * can still read what happened after the engine itself was handed over. Calls are run to
 * completion one at a time with runTask, which makes the recorded order predictable.
 */
#include "host/plugins/webpane/webpane_plugin.h"
#include "platform/channels/missing_plugin_exception.h"
#include "platform/channels/platform_exception.h"
#include "platform/channels/plugin_registrar.h"
#include "support/run_task.h"
#include "webpane/src/webview/cef_webview_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Keeps messages in memory instead of printing them. The using-declaration keeps the base class's
// other log overloads visible, which the override would otherwise hide.
class QuietLog final : public platform::Logger {
public:
    using platform::Logger::log;
    void log(platform::LogLevel, const QString& message) override { lines << message; }
    QStringList lines;
};

// Stands in for the browser engine library: keeps what it was told and reports ready
// at once, before anyone can listen to the browser's events.
class RecordingEngine final : public host::BrowserEngine {
public:
    // Lives outside the engine because the factory gives the engine away as a unique_ptr; the
    // engine holds just a reference, so the Record must outlive its calls.
    struct Record {
        std::vector<host::BrowserOptions> created;
        std::vector<std::pair<std::int64_t, QString>> commands;
        bool failCreation = false;
    };
    explicit RecordingEngine(Record& record) : _record(record) {}

    // Has to be called before createBrowser, which uses the sink without checking it.
    void setEventSink(EventSink sink) override { _sink = std::move(sink); }
    std::int64_t createBrowser(const host::BrowserOptions& options) override {
        if (_record.failCreation) {
            throw std::runtime_error("no display for the browser");
        }
        // Reached after the failure check, so a refused creation leaves no entry here.
        _record.created.push_back(options);
        // Ids count up from 1: the first browser gets 1 and the second 2, so they differ and are
        // both positive.
        const std::int64_t id = ++_lastId;
        // Both events go out before the id is returned, so the receiver hears of a browser whose
        // id the caller does not have yet.
        _sink(id, {{"type", "browserState"}, {"value", 0}});
        _sink(id, {{"type", "browserState"}, {"value", 1}});
        return id;
    }
    bool command(std::int64_t id, const QString& method, const nlohmann::ordered_json&) override {
        _record.commands.emplace_back(id, method);
        // Commands succeed for every id except petTexture, which needs a positive one: id 1 gives
        // true, id 0 gives false.
        return method != QStringLiteral("petTexture") || id > 0;
    }

private:
    Record& _record;
    EventSink _sink;
    std::int64_t _lastId = 0;
};

TEST(WebpanePlugin, WithoutAnEngineItAnswersOnlyTheVersionQuery) {
    platform::PluginRegistrar registrar;
    int loads = 0;
    host::WebpanePlugin::registerWithRegistrar(registrar, [&loads] {
        ++loads;
        // A null engine stands for a library that could not be opened.
        return std::unique_ptr<host::BrowserEngine>();
    });
    const auto channel = registrar.methodChannel(QStringLiteral("webpane"));
    const auto version = testsupport::runTask(channel.invokeMethod(QStringLiteral("getPlatformVersion")));
    ASSERT_TRUE(version.isSuccess());
    // Just the prefix is compared, so the test does not depend on the text after it.
    EXPECT_TRUE(
        QString::fromStdString(version.value().get<std::string>()).startsWith(QStringLiteral("Linux ")));
    EXPECT_EQ(loads, 0) << "the version query opens no engine";

    const nlohmann::ordered_json creation = {{"startUrl", "https://127.0.0.1/"},
                                             {"webMessageFunction", "postToTalvano"},
                                             {"isHTML", false},
                                             {"token", ""},
                                             {"accessToken", ""}};
    // The first round runs the factory and gets null; the second must give the same answer without
    // running it again, which keeps loads at 1.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(testsupport::runTask(channel.invokeMethod(QStringLiteral("createBrowser"), creation))
                        .isNotImplemented());
    }
    EXPECT_EQ(loads, 1) << "a missing engine is looked for once";
    for (const char* method : {"loadUrl", "loadHTML", "executeJavaScript", "setToken", "clearAllCookies",
                               "petTexture", "somethingElse"}) {
        // No browser was created, so the numbered channels must be as unanswered as the main one:
        // seven methods on three channels, 21 calls in all.
        for (const char* name : {"webpane", "webpane/0", "webpane/1"}) {
            EXPECT_TRUE(testsupport::runTask(registrar.methodChannel(QString::fromLatin1(name))
                                                 .invokeMethod(QString::fromLatin1(method), "x"))
                            .isNotImplemented())
                << name << " " << method;
        }
    }

    // The controller's creation is then raised as "not implemented" and leaves no browser.
    QuietLog log;
    webpane::CefWebviewController controller(registrar, log);
    EXPECT_THROW(testsupport::runTask(controller.initialize(false, QStringLiteral("https://127.0.0.1/"))),
                 platform::MissingPluginException);
    EXPECT_FALSE(controller.value());
}

TEST(WebpanePlugin, TheEngineIsOpenedOnTheFirstPageAndEachPageHasItsOwnChannels) {
    platform::PluginRegistrar registrar;
    RecordingEngine::Record record;
    int loads = 0;
    host::WebpanePlugin::registerWithRegistrar(registrar, [&] {
        ++loads;
        // One engine serves both controllers below, since they share the registrar and so the
        // plug-in registered on it.
        return std::make_unique<RecordingEngine>(record);
    });
    EXPECT_EQ(loads, 0) << "registration opens no engine";

    QuietLog log;
    webpane::CefWebviewController card(registrar, log);
    webpane::CefWebviewController account(registrar, log);
    // The engine reported ready before the controller listened: the plug-in keeps it.
    testsupport::runTask(card.initialize(true, QStringLiteral("<p>card</p>"), QStringLiteral("t1")));
    // The third argument is the token and the fourth the access token; leaving the third empty
    // shows that "a2" arrives in its own field.
    testsupport::runTask(
        account.initialize(false, QStringLiteral("https://127.0.0.1/acc"), {}, QStringLiteral("a2")));
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(card.value());
    EXPECT_TRUE(account.value());
    EXPECT_NE(card.browserId(), account.browserId());
    ASSERT_EQ(record.created.size(), 2u);
    // Creation order matches the order of the initialize calls, as each ran to its end before the
    // next: index 0 is the card, index 1 the account.
    EXPECT_TRUE(record.created[0].isHTML);
    EXPECT_EQ(record.created[0].token, QStringLiteral("t1"));
    EXPECT_EQ(record.created[0].webMessageFunction, QStringLiteral("postToTalvano"));
    EXPECT_EQ(record.created[1].accessToken, QStringLiteral("a2"));

    testsupport::runTask(account.loadUrl(QStringLiteral("about:blank")));
    testsupport::runTask(card.clearAllCookies());
    // The petTexture entries come from initialize, one per browser, ahead of the two explicit
    // calls. With engine ids 1 and 2 the list reads 1 petTexture, 2 petTexture, 2 loadUrl, 1
    // clearAllCookies. Comparing the whole list also shows that no other command was sent and that
    // none reached the wrong browser.
    const std::vector<std::pair<std::int64_t, QString>> expected = {
        {card.browserId(), QStringLiteral("petTexture")},
        {account.browserId(), QStringLiteral("petTexture")},
        {account.browserId(), QStringLiteral("loadUrl")},
        {card.browserId(), QStringLiteral("clearAllCookies")},
    };
    EXPECT_EQ(record.commands, expected);
}

TEST(WebpanePlugin, AnEngineThatCannotMakeTheBrowserAnswersWithAPlatformError) {
    platform::PluginRegistrar registrar;
    RecordingEngine::Record record;
    // The engine reads this flag through its reference at creation time, so setting it at any
    // point before initialize is enough.
    record.failCreation = true;
    host::WebpanePlugin::registerWithRegistrar(registrar,
                                               [&] { return std::make_unique<RecordingEngine>(record); });
    QuietLog log;
    webpane::CefWebviewController controller(registrar, log);
    try {
        testsupport::runTask(controller.initialize(false, QStringLiteral("https://127.0.0.1/"),
                                                   QStringLiteral("secret-token")));
        // Reached if initialize returns normally; an exception of another type passes the catch
        // below and fails the test through the framework.
        ADD_FAILURE() << "created";
    } catch (const platform::PlatformException& error) {
        // The engine's std::runtime_error must arrive as a platform error with this code, not as
        // "not implemented", which is kept for a missing engine.
        EXPECT_EQ(error.error().code, QStringLiteral("create_failed"));
        EXPECT_FALSE(error.error().message.contains(QStringLiteral("secret-token")));
    }
    EXPECT_FALSE(controller.value());
}

} // namespace
