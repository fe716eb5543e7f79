// The whole road of the account page's messages: the demo PBX's personal-account page in the
// real browser engine, opened by the main window's instance as the program composes it for a
// signed-in operator, its buttons pressed as a user presses them; what the page posts passes
// the host's origin check and the account page to the dispatcher, which starts the campaign
// and places the client's call through the engine stand-in.
#include "campaign_app_fixture.h"

#include "fixtures/fake_pbx/demo_pages.h"
#include "host/plugins/webpane/webpane_plugin.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using campaigntest::CampaignAppTest;
using campaigntest::json;
using Kind = talvano::CampaignState::Kind;

class CampaignInTheEngineTest : public CampaignAppTest {
protected:
    void startWithTheRealEngine() {
        // The page engine trusts the demo PBX's authority as the PBX client does.
        const QString authority = _folder.filePath(QStringLiteral("ca.pem"));
        QFile file(authority);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(server.caCertificate().toPem());
        file.close();
        qputenv("TALVANO_PBX_CA_FILE", QFile::encodeName(authority));

        support = testsupport::freshDir(QStringLiteral("support"));
        const QString accountUrl = QStringLiteral("https://") + campaigntest::qs(server.endpoint()) +
                                   QLatin1String(fakepbx::DemoPages::accountPath);
        ASSERT_TRUE(testsupport::prepareProfile(
            support, campaigntest::engineScenario, lang, [&](platform::Store& store) {
                (void)store.openBox(QStringLiteral("settings")).put(QStringLiteral("accountUrl"), accountUrl);
            }));
        auto hooks = testsupport::fakePbxHooks(support, server);
        hooks->exit = [](int) {};
        hooks->registerPlugins = [](platform::PluginRegistrar& registrar) {
            host::WebpanePlugin::registerWithRegistrar(registrar);
        };
        testsupport::startEnvironmentNaming(*hooks, campaigntest::qs(server.endpoint()));
        hub = testsupport::appHub(hooks, instance);
        hub->startMain({QStringLiteral("talvano")});
        ASSERT_TRUE(waitUntil([this] { return login() && login()->isVisible(); }));
        testsupport::fillSignIn(login(), QStringLiteral("petrova"), campaigntest::qs(server.password()));
        QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); }));
        ASSERT_TRUE(waitUntil([this] { return account().controller->value(); }, 30000))
            << "the account page's browser was not made";
    }

    void TearDown() override {
        CampaignAppTest::TearDown();
        qunsetenv("TALVANO_PBX_CA_FILE");
    }

    // Presses the first shown button of that label in the account page, as a user would.
    void press(const char* label, int nth = 0) {
        testsupport::runTask(account().controller->executeJavaScript(
            QStringLiteral(R"((function () {
  var shown = Array.prototype.filter.call(document.querySelectorAll("button"), function (b) {
    return b.textContent === %1 && b.offsetParent !== null;
  });
  if (shown[%2]) { shown[%2].click(); }
})())")
                .arg(QString::fromStdString(nlohmann::json(label).dump()))
                .arg(nth)));
    }

    QTemporaryDir _folder;
};

TEST_F(CampaignInTheEngineTest, TheAccountPagesButtonsStartTheCampaignAndCallTheClient) {
    ASSERT_NO_FATAL_FAILURE(startWithTheRealEngine());
    // The page may still be loading when its browser reports ready: press until it posts.
    ASSERT_TRUE(waitUntil(
        [&] {
            press("Start campaign");
            return current().has_value();
        },
        15000))
        << "no campaign was started by the page";
    EXPECT_EQ(current()->id, 1);
    EXPECT_EQ(current()->name, QStringLiteral("Demo campaign"));
    // The application tells the page, which then shows its clients.
    ASSERT_TRUE(waitUntil([&] { return campaign(1).state().kind() == Kind::idle; }, 5000));
    const auto client = fakepbx::DemoPages::campaignClients()[1];
    ASSERT_TRUE(waitUntil(
        [&] {
            press("Call", 1);
            return campaign(1).state().kind() == Kind::calling;
        },
        10000))
        << "the client's call was not handed over";
    EXPECT_EQ(placedUris(),
              QStringList{QStringLiteral("sip:outbound_%1@").arg(client.id) + campaigntest::domain});
}

} // namespace
