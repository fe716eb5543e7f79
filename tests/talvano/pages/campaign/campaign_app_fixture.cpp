/*
 * Drives a whole signed-in run of the program for the campaign tests. The start prepares a profile
 * and hooks, builds the hub, signs in through the visible page and then brings up the account
 * page's browser; each step relies on the one before, and waits poll until the program has caught
 * up. Afterwards tests hand messages to the dispatcher and read the outcome from the scripted
 * browser's calls and the engine's journal.
 */
#include "campaign_app_fixture.h"

namespace campaigntest {

void CampaignAppTest::SetUp() {
    testsupport::resetEngineStandIn();
}

void CampaignAppTest::TearDown() {
    hub.reset();
    // What the windows queued for the event loop, up to their end, runs there as in the
    // running program instead of staying suspended to the end of the process.
    testsupport::drainEvents();
    testsupport::resetEngineStandIn();
}

void CampaignAppTest::startSignedIn() {
    support = testsupport::freshDir(QStringLiteral("support"));
    ASSERT_TRUE(testsupport::prepareProfile(support, engineScenario, lang));
    auto hooks = testsupport::fakePbxHooks(support, server);
    // An exit request from the program must not end the test process.
    hooks->exit = [](int) {};
    // The scripted browser exists only once the program registers its plugins, hence the check on
    // it after sign-in.
    hooks->registerPlugins = [this](platform::PluginRegistrar& registrar) {
        browsers = std::make_unique<ScriptedHost>(registrar);
    };
    testsupport::startEnvironmentNaming(*hooks, qs(server.endpoint()));
    hub = testsupport::appHub(hooks, instance);
    hub->startMain({QStringLiteral("talvano")});
    // A fatal assertion inside a helper returns from that helper only; this wrapper stops the
    // start as well.
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("petrova")));
    ASSERT_TRUE(browsers);
    makeAccountBrowser();
}

void CampaignAppTest::signIn(const QString& user) {
    ASSERT_TRUE(waitUntil([this] { return login() && login()->isVisible(); }));
    testsupport::fillSignIn(login(), user, qs(server.password()));
    QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); }));
    // Reaching the home route does not mean the SIP account is registered, so that is awaited
    // separately, with the client checked before its state is read.
    ASSERT_TRUE(waitUntil([this] {
        return parlokit::AppClientController::hasClient() &&
               container().read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).state ==
                   QLatin1String("REGISTERED");
    }));
}

void CampaignAppTest::signOut() {
    auto* root = window()->findChild<talvano::CommunicatorApp*>();
    ASSERT_TRUE(root && root->router());
    root->router()->navigate(QStringLiteral("/settings"));
    talvano::settings_pages::Settings* settings = nullptr;
    // The cast gives null while another page is current, so the wait goes on until the settings
    // page and its menu both exist.
    ASSERT_TRUE(waitUntil([&] {
        settings = dynamic_cast<talvano::settings_pages::Settings*>(root->router()->currentPage());
        return settings && settings->menu();
    }));
    QPushButton* logout = nullptr;
    for (QPushButton* entry : settings->menu()->entries()) {
        // Matched by its visible English label, so this relies on the profile's language being
        // "en".
        if (entry->text() == QStringLiteral("Logout")) {
            logout = entry;
        }
    }
    ASSERT_NE(logout, nullptr);
    QTest::mouseClick(logout, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/login"); }));
}

void CampaignAppTest::makeAccountBrowser() {
    auto controller = account().controller;
    if (controller->value()) {
        return;
    }
    // The task is held while the browser gets its id, which the state message needs as its
    // address; only then is the task run to its end.
    auto created = controller->initialize(false, QStringLiteral("https://127.0.0.1/account"));
    ASSERT_TRUE(waitUntil([&] { return controller->browserId() != 0; }));
    browsers->push(controller->browserId(), json{{"type", "browserState"}, {"value", 1}});
    testsupport::runTask(std::move(created));
    ASSERT_TRUE(controller->value());
}

talvano::WebviewState CampaignAppTest::account() {
    return container().read(talvano::webviewStateProvider,
                            talvano::WebviewId{talvano::WebviewUrlType::account});
}

void CampaignAppTest::dispatch(const json& map) {
    talvano::dispatchWebviewMessage(*container().read(pageRefProvider), map);
}

std::vector<QString> CampaignAppTest::scripts() const {
    std::vector<QString> out;
    for (const auto& call : browsers->calls) {
        // Other calls to the browser host are skipped; the order of the scripts is kept.
        if (call.method == QStringLiteral("executeJavaScript")) {
            out.push_back(qs(call.argument.get<std::string>()));
        }
    }
    return out;
}

QStringList CampaignAppTest::published() {
    QStringList out;
    for (const auto& e : testsupport::engineJournal("PresenceController.publish")) {
        out << qs(e["args"]["note"].get<std::string>());
    }
    return out;
}

QStringList CampaignAppTest::placedUris() {
    QStringList uris;
    for (const auto& e : testsupport::engineJournal("CallController.placeCallWithMedia")) {
        uris << qs(e["args"]["uri"].get<std::string>());
    }
    return uris;
}

} // namespace campaigntest
