#pragma once

// The main window's instance as the program composes it, signed in as the operator "petrova"
// through its sign-in page against the fake PBX on loopback, the engine stand-in through the
// real binding, and the browser host as a script: the account page's messages go to the
// dispatcher, the application's answers to the page are the scripts the host is asked to run.

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "platform/windows/window_hub.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/scripted_browser_host.h"
#include "support/shell_sign_in.h"
#include "support/test_env.h"
#include "talvano/main/app_instance.h"
#include "talvano/pages/campaign/campaign_panel.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/pages/settings/settings_page.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/campaign/campaign_providers.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/webview/webview_message_dispatcher.h"
#include "talvano/state/webview/webview_providers.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace campaigntest {

using json = nlohmann::ordered_json;

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

inline const char* const engineScenario = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
registration:
  delayMs: 20
farEnds:
  default: {action: ring, ringAfterMs: 10}
)";

inline const QString domain = QStringLiteral("demo.vats.test");

// What the dispatcher is handed with: a Ref of the window's container, as the account page has.
inline const platform::Provider<platform::Ref*> pageRefProvider{"pageRefProvider",
                                                                [](platform::Ref& ref) { return &ref; }};

class CampaignAppTest : public ::testing::Test {
public:
    void SetUp() override { testsupport::resetEngineStandIn(); }

    void TearDown() override {
        hub.reset();
        // What the windows queued for the event loop, up to their end, runs there as in the
        // running program instead of staying suspended to the end of the process.
        testsupport::drainEvents();
        testsupport::resetEngineStandIn();
    }

    // A new process on a fresh profile that names the fake PBX, signed in as an operator, the
    // account page's browser made and ready.
    void startSignedIn() {
        support = testsupport::freshDir(QStringLiteral("support"));
        ASSERT_TRUE(testsupport::prepareProfile(support, engineScenario, lang));
        auto hooks = testsupport::fakePbxHooks(support, server);
        hooks->exit = [](int) {};
        hooks->registerPlugins = [this](platform::PluginRegistrar& registrar) {
            browsers = std::make_unique<ScriptedHost>(registrar);
        };
        testsupport::startEnvironmentNaming(*hooks, qs(server.endpoint()));
        hub = testsupport::appHub(hooks, instance);
        hub->startMain({QStringLiteral("talvano")});
        ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("petrova")));
        ASSERT_TRUE(browsers);
        makeAccountBrowser();
    }

    // Signs `user` in through the sign-in page the window shows, up to the home screen with
    // the SIP account registered.
    void signIn(const QString& user) {
        ASSERT_TRUE(waitUntil([this] { return login() && login()->isVisible(); }));
        testsupport::fillSignIn(login(), user, qs(server.password()));
        QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); }));
        ASSERT_TRUE(waitUntil([this] {
            return parlokit::AppClientController::hasClient() &&
                   container()
                           .read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId())
                           .state == QLatin1String("REGISTERED");
        }));
    }

    // Signs out with the settings page's "Logout", as the user does, up to the sign-in page.
    void signOut() {
        auto* root = window()->findChild<talvano::CommunicatorApp*>();
        ASSERT_TRUE(root && root->router());
        root->router()->navigate(QStringLiteral("/settings"));
        talvano::settings_pages::Settings* settings = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            settings = dynamic_cast<talvano::settings_pages::Settings*>(root->router()->currentPage());
            return settings && settings->menu();
        }));
        QPushButton* logout = nullptr;
        for (QPushButton* entry : settings->menu()->entries()) {
            if (entry->text() == QStringLiteral("Logout")) {
                logout = entry;
            }
        }
        ASSERT_NE(logout, nullptr);
        QTest::mouseClick(logout, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/login"); }));
    }

    // The account page's browser, made as its page makes it, unless the page made it already.
    void makeAccountBrowser() {
        auto controller = account().controller;
        if (controller->value()) {
            return;
        }
        auto created = controller->initialize(false, QStringLiteral("https://127.0.0.1/account"));
        ASSERT_TRUE(waitUntil([&] { return controller->browserId() != 0; }));
        browsers->push(controller->browserId(), json{{"type", "browserState"}, {"value", 1}});
        testsupport::runTask(std::move(created));
        ASSERT_TRUE(controller->value());
    }

    talvano::WebviewState account() {
        return container().read(talvano::webviewStateProvider,
                                talvano::WebviewId{talvano::WebviewUrlType::account});
    }

    // Hands one message to the dispatcher as the account page does.
    void dispatch(const json& map) {
        talvano::dispatchWebviewMessage(*container().read(pageRefProvider), map);
    }
    void dispatch(const char* text) { dispatch(json::parse(text)); }

    bool waitUntil(const std::function<bool()>& done, int maxMs = 8000) {
        return testsupport::waitWithEngineClock(done, maxMs);
    }
    void idle(int ms) {
        waitUntil([] { return false; }, ms);
    }

    // The scripts the account page was asked to run.
    std::vector<QString> scripts() const {
        std::vector<QString> out;
        for (const auto& call : browsers->calls) {
            if (call.method == QStringLiteral("executeJavaScript")) {
                out.push_back(qs(call.argument.get<std::string>()));
            }
        }
        return out;
    }
    // The presence texts published to the engine, oldest first.
    static QStringList published() {
        QStringList out;
        for (const auto& e : testsupport::engineJournal("PresenceController.publish")) {
            out << qs(e["args"]["note"].get<std::string>());
        }
        return out;
    }
    static QStringList placedUris() {
        QStringList uris;
        for (const auto& e : testsupport::engineJournal("CallController.placeCallWithMedia")) {
            uris << qs(e["args"]["uri"].get<std::string>());
        }
        return uris;
    }

    QWidget* window() const { return hub->window(platform::mainWindowId); }
    talvano::Login* login() const { return window() ? window()->findChild<talvano::Login*>() : nullptr; }
    talvano::CampaignPanel* panel() const {
        return window() ? window()->findChild<talvano::CampaignPanel*>() : nullptr;
    }
    platform::ProviderContainer& container() const { return *instance->container(); }
    talvano::AppStateNotifier& app() const {
        return container().notifier(talvano::appStateControllerProvider);
    }
    std::optional<talvano::Campaign> current() const {
        return container().read(talvano::appStateControllerProvider).currentCampaign;
    }
    talvano::CampaignNotifier& campaign(std::int64_t id) const {
        return container().notifier(talvano::campaignProvider, talvano::Campaign{id, QString()});
    }
    QString route() const {
        auto* root = window() ? window()->findChild<talvano::CommunicatorApp*>() : nullptr;
        return root && root->router() ? root->router()->location() : QString();
    }

    QString lang = QStringLiteral("en");
    fakepbx::FakePbxServer server{[] {
        fakepbx::FakePbxOptions options;
        options.password = "Pw-5d1!q";
        return options;
    }()};
    QString support;
    std::unique_ptr<ScriptedHost> browsers;
    std::unique_ptr<platform::WindowHub> hub;
    talvano::AppInstance* instance = nullptr;
};

} // namespace campaigntest
