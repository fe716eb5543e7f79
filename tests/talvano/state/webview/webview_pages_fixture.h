#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/state/talvano_state_fixture.h"

#include "parlokit/providers/video_providers.h"
#include "platform/channels/plugin_registrar.h"
#include "support/run_task.h"
#include "support/scripted_browser_host.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/queued_hop.h"
#include "talvano/state/token_notifier.h"
#include "talvano/state/webview/web_view_card_state_notifier.h"
#include "talvano/state/webview/webview_providers.h"

#include <QCryptographicHash>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace webviewtest {

// What the PBX answers for the domain settings; the fixture's settings holder follows it
// while someone is signed in.
inline const platform::StateProvider<std::optional<pbxrest::DomainSettings>> pbxDomainSettings{
    "pbxDomainSettings", [](platform::Ref&) { return std::optional<pbxrest::DomainSettings>(); }};

// Answered a turn later, as a request would be: the holder is loading meanwhile.
inline QCoro::Task<std::optional<pbxrest::DomainSettings>>
answered(std::optional<pbxrest::DomainSettings> value) {
    co_await talvano::QueuedHop{};
    co_return value;
}

inline pbxrest::DomainSettings cardSettings(std::int64_t s112Type, const QString& s112Url) {
    pbxrest::DomainSettings settings;
    settings.domainName = QStringLiteral("demo.example");
    settings.s112Type = s112Type;
    settings.s112Url = s112Url;
    return settings;
}

inline QString md5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

inline QString text(const nlohmann::ordered_json& value, const char* key) {
    return QString::fromStdString(value.at(key).get<std::string>());
}

inline const QString vatsToken = QStringLiteral("vats-token-never-logged");
inline const QString zendraToken = QStringLiteral("zendra-token-never-logged");
inline const QString password = QStringLiteral("password-never-logged");

// The window's state container as the shell wires it, with the browser host scripted and
// the PBX's domain-settings answer in the test's hands.
class WebviewPagesTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    void TearDown() override {
        // Neither a token nor the password nor its digest reaches the log.
        for (const QString& line : fixture.log.all) {
            for (const QString& secret :
                 {vatsToken, zendraToken, password, md5(QStringLiteral("100:ZozoZudizud:") + password)}) {
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
            }
        }
        container.reset();
        // What the window's state queued for the event loop, up to its end, runs there as in
        // the running program instead of staying suspended to the end of the process.
        testsupport::drainEvents();
    }

    void start() {
        container.reset();
        testsupport::drainEvents();
        host.creations.clear();
        host.calls.clear();
        auto overrides = fixture.shellOverrides();
        overrides.push_back(parlokit::pluginRegistrarProvider.overrideWithValue(
            static_cast<const platform::PluginRegistrar*>(&registrar)));
        overrides.push_back(talvano::domainSettingsProvider.overrideWith([](platform::Ref& ref) {
            const bool signedIn = static_cast<bool>(ref.watch(talvano::authorizationDataProvider));
            const auto settings = ref.watch(pbxDomainSettings);
            return answered(signedIn ? settings : std::nullopt);
        }));
        container = fixture.make(std::move(overrides));
    }

    void signIn(bool isOperator = true, std::optional<QString> typed = password,
                const QString& userName = QStringLiteral("100"), const QString& token = vatsToken) {
        auto session = std::make_shared<talvano::AuthorizationData>();
        session->userName = userName;
        session->userDisplayName = QStringLiteral("User ") + userName;
        session->domainName = QStringLiteral("demo.example");
        session->isOperator = isOperator;
        session->token = token;
        session->password = std::move(typed);
        container->notifier(talvano::authorizationDataProvider).setState(std::move(session));
    }
    void signOut() { container->notifier(talvano::authorizationDataProvider).setState(nullptr); }
    void answerSettings(std::optional<pbxrest::DomainSettings> settings) {
        container->notifier(pbxDomainSettings).setState(std::move(settings));
    }
    void setZendraToken(std::optional<QString> token) {
        container->notifier(talvano::tokenProvider).setZendraTokens(std::move(token));
    }

    static talvano::WebviewId cardId() { return talvano::WebviewId{talvano::WebviewUrlType::operatorCard}; }
    static talvano::WebviewId accountId() { return talvano::WebviewId{talvano::WebviewUrlType::account}; }
    talvano::WebViewCardStateNotifier& card() {
        return dynamic_cast<talvano::WebViewCardStateNotifier&>(
            container->notifier(talvano::webviewStateProvider, cardId()));
    }
    talvano::WebviewState cardState() { return container->read(talvano::webviewStateProvider, cardId()); }

    static bool until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 3000); }
    // Lets queued replies and events run when the check is that nothing happens.
    static void settle() { QTest::qWait(60); }

    void push(std::int64_t browser, const char* type, nlohmann::ordered_json value) {
        // The controller listens to the events once the creation has been answered.
        ASSERT_TRUE(until([&] { return host.sinks.count(browser) == 1; }));
        host.push(browser, {{"type", type}, {"value", std::move(value)}});
    }
    // The browser reports ready and the creation completes.
    void ready(talvano::WebViewStateNotifier& page, std::int64_t browser = 1) {
        push(browser, "browserState", 1);
        ASSERT_TRUE(until([&] { return page.controller().value(); }));
    }
    void navigated(std::int64_t browser = 1) { push(browser, "loadingState", 1); }

    // The commands sent to one browser since `from`, as "method argument".
    QStringList commands(std::int64_t browser = 1, std::size_t from = 0) const {
        QStringList out;
        for (std::size_t i = from; i < host.calls.size(); ++i) {
            const auto& call = host.calls[i];
            if (call.browser != browser || call.method == QLatin1String("petTexture")) {
                continue;
            }
            out << (call.argument.is_string() ? call.method + QLatin1Char(' ') +
                                                    QString::fromStdString(call.argument.get<std::string>())
                                              : call.method);
        }
        return out;
    }

    static QStringList clearing() {
        return {QStringLiteral("executeJavaScript sessionStorage.clear()"),
                QStringLiteral("executeJavaScript localStorage.clear()"), QStringLiteral("clearAllCookies")};
    }

    talvanotest::StateFixture fixture;
    platform::PluginRegistrar registrar;
    ScriptedHost host{registrar};
    std::unique_ptr<platform::ProviderContainer> container;
};

} // namespace webviewtest
