// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "sign_in_fixture.h"

#include "parlokit/bindings/configuration_controller.h"
#include "talvano/models/saved_auth_data.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/saved_sign_ins.h"

namespace signintest {
namespace {

using talvano::SipNotificationType;

class Registration : public SignInTest {
protected:
    void signIn(const QString& user, const QString& proxy = QString()) {
        fillForm(user, password());
        type(page->proxyField(), proxy);
        clickLogin();
    }
    bool waitForHome() {
        return waitUntil([this] { return wentHome > 0; });
    }
    std::set<QString> buddies(SipNotificationType type) {
        return container->read(talvano::buddyStorageProvider, type);
    }
    std::vector<std::string> subscribed() {
        std::vector<std::string> uris;
        for (const auto& e : entriesOf("PresenceController.subscribeBuddy")) {
            uris.push_back(e["args"]["uri"].get<std::string>());
        }
        return uris;
    }
};

constexpr const char* shuffledCodecs = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
  applicationProxy: "relay.example.test:5061"
registration:
  delayMs: 50
codecs:
  - {id: 7, name: G.711u, type: AUDIO, sampleRate: 8000, bitrate: 64}
  - {id: 2, name: speex, type: AUDIO, sampleRate: 8000, bitrate: 16}
  - {id: 5, name: Opus, type: AUDIO, sampleRate: 48000, bitrate: 64}
  - {id: 9, name: G.711a, type: AUDIO, sampleRate: 8000, bitrate: 64}
)";

TEST_F(Registration, AnOrdinaryUserIsRegisteredWithTheAccountMapAndCodecOrderThenOnlineAndHome) {
    writeScenario(shuffledCodecs);
    openPage();
    signIn(QStringLiteral("demo"));
    ASSERT_TRUE(waitForHome());

    const auto added = entriesOf("ConfigurationController.addAccount");
    ASSERT_EQ(added.size(), 1u);
    const auto& details = added[0]["args"]["details"];
    const std::pair<const char*, const char*> expected[] = {
        {"Account.type", "SIP"},
        {"Account.upnpEnabled", "false"},
        {"Account.username", "demo"},
        {"Account.hostname", "demo.vats.test"},
        {"Account.localPort", "51111"},
        {"Account.localModeratorsEnabled", "true"},
        {"Account.allModeratorsEnabled", "false"},
        {"Account.presencePublishSupported", "true"},
        {"Account.presenceSubscribeSupported", "true"},
        {"Account.presenceEnabled", "true"},
        {"Account.allowIPAutoRewrite", "false"},
        {"Account.keepAliveEnabled", "false"},
        {"SRTP.keyExchange", ""},
        {"Account.keepAliveInterval", "15"},
        {"Account.hash", "********"}, // the PBX's hash, which the engine masks as it masks the password
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(details.value(key, std::string("<absent>")), value) << key;
    }
    EXPECT_TRUE(details.contains("Account.password"));
    EXPECT_EQ(details.value("Account.routeset", std::string()), "") << "no proxy typed";

    const auto codecs = entriesOf("ConfigurationController.setActiveCodecList");
    ASSERT_EQ(codecs.size(), 1u);
    EXPECT_EQ(codecs[0]["args"]["codecIds"], nlohmann::json::array({5, 9, 7})) << "Opus, G.711a, G.711u";
    EXPECT_EQ(entriesOf("ConfigurationController.sendRegister").size(), 1u);

    const auto state = appState();
    ASSERT_TRUE(state.appPresence);
    EXPECT_EQ(state.appPresence->statusText, QStringLiteral("Online"));
    EXPECT_TRUE(state.readyForCalls);
    EXPECT_TRUE(container->read(talvano::firstEntryDoneProvider));
    EXPECT_EQ(container->read(talvano::authorizationDataProvider)->applicationProxy,
              QStringLiteral("relay.example.test:5061"));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(page->loading());
    EXPECT_TRUE(subscribed().empty()) << "no saved subscriptions, no operator";
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Registration, AnOperatorIsBusyNotReadyAndSubscribedToTheDomain) {
    openPage();
    signIn(QStringLiteral("petrova"));
    ASSERT_TRUE(waitForHome());
    const auto state = appState();
    ASSERT_TRUE(state.appPresence);
    EXPECT_EQ(state.appPresence->statusText, QStringLiteral("busy"));
    EXPECT_FALSE(state.readyForCalls);
    const std::set<QString> domain{QStringLiteral("demo.vats.test")};
    EXPECT_EQ(buddies(SipNotificationType::lostCalls), domain);
    EXPECT_EQ(buddies(SipNotificationType::queueState), domain);
    EXPECT_EQ(subscribed(), (std::vector<std::string>{"demo.vats.test", "demo.vats.test"}));
}

TEST_F(Registration, SavedSubscriptionsOfTheUserAreRestoredInOrder) {
    userSubsBox->put(QStringLiteral("demo@demo.vats.test_presence"),
                     platform::StoreValue::List{QStringLiteral("ivanov@demo.vats.test"),
                                                QStringLiteral("admin@demo.vats.test")});
    userSubsBox->put(QStringLiteral("demo@demo.vats.test_dialog"),
                     platform::StoreValue::List{QStringLiteral("petrova@demo.vats.test")});
    userSubsBox->put(QStringLiteral("ivanov@demo.vats.test_presence"),
                     platform::StoreValue::List{QStringLiteral("not-mine@demo.vats.test")});
    openPage();
    signIn(QStringLiteral("demo"));
    ASSERT_TRUE(waitForHome());
    EXPECT_EQ(subscribed(), (std::vector<std::string>{"ivanov@demo.vats.test", "admin@demo.vats.test",
                                                      "petrova@demo.vats.test"}));
    EXPECT_EQ(
        buddies(SipNotificationType::presence),
        (std::set<QString>{QStringLiteral("ivanov@demo.vats.test"), QStringLiteral("admin@demo.vats.test")}));
    EXPECT_EQ(buddies(SipNotificationType::dialog),
              (std::set<QString>{QStringLiteral("petrova@demo.vats.test")}));
}

TEST_F(Registration, ASecondSignInReplacesTheAccountAndATypedProxyBecomesTheRouteSet) {
    openPage();
    signIn(QStringLiteral("demo"));
    ASSERT_TRUE(waitForHome());
    signIn(QStringLiteral("ivanov"), QStringLiteral("10.9.9.9:5060"));
    ASSERT_TRUE(waitUntil([this] { return wentHome > 1; }));

    const nlohmann::json journal = command({{"cmd", "journal"}});
    std::vector<std::string> steps;
    for (const auto& e : journal["entries"]) {
        const std::string op = e.value("op", std::string());
        if (op == "ConfigurationController.addAccount" || op == "ConfigurationController.removeAccount") {
            steps.push_back(op);
        }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"ConfigurationController.addAccount",
                                               "ConfigurationController.removeAccount",
                                               "ConfigurationController.addAccount"}));
    const auto added = entriesOf("ConfigurationController.addAccount");
    EXPECT_EQ(added.back()["args"]["details"].value("Account.routeset", std::string()), "10.9.9.9:5060");
    EXPECT_EQ(added.back()["args"]["details"].value("Account.username", std::string()), "ivanov");
}

TEST_F(Registration, EachErrorStatusShowsItsAlertAndGivesTheFormBack) {
    const struct {
        const char* status;
        const char* text; // "" for no alert
    } cases[] = {
        {"ERROR_GENERIC", "Generic error while performing SIP REGISTER"},
        {"ERROR_HOST", "Cannot resolve host while performing SIP REGISTER"},
        {"ERROR_AUTH", "SIP REGISTER cannot be completed due to invalid auth data"},
        {"ERROR_NETWORK", "Network error occurred while performing SIP REGISTER"},
        {"ERROR_SERVICE_UNAVAILABLE", "Service is unavailable"},
        {"TRYING", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        restartProcess();
        for (auto* dialog : window.findChildren<talvano::AlertDialog*>()) {
            delete dialog;
        }
        std::string scenario = defaultScenario;
        const std::string delay = "  delayMs: 50\n";
        scenario.replace(scenario.find(delay), delay.size(), delay + "  state: " + c.status + "\n");
        writeScenario(scenario.c_str());
        openPage();
        signIn(QStringLiteral("demo"));
        ASSERT_TRUE(waitUntil([] { return !entriesOf("ConfigurationController.sendRegister").empty(); }));
        if (*c.text) {
            ASSERT_TRUE(waitUntil([this] { return !alerts().empty(); }));
            const auto open = alerts();
            ASSERT_EQ(open.size(), 1u);
            const QStringList texts = labelsOf(open[0]);
            EXPECT_TRUE(texts.contains(QStringLiteral("Attention"))) << texts.join('|').toStdString();
            EXPECT_TRUE(texts.contains(QString::fromUtf8(c.text))) << texts.join('|').toStdString();
            EXPECT_FALSE(overlay->isVisible()) << "the overlay goes";
            EXPECT_FALSE(page->loading()) << "the form can be used again";
            EXPECT_EQ(page->loginButton()->text(), QStringLiteral("Login"));
        } else {
            // Time for the status to arrive and be handled.
            settle();
            for (int i = 0; i < 20; ++i) {
                parlosim_advance(20);
                QTest::qWait(10);
            }
            EXPECT_TRUE(alerts().empty());
            EXPECT_TRUE(page->loading()) << "still waiting for a registration result";
        }
        EXPECT_EQ(wentHome, 0);
        EXPECT_FALSE(container->read(talvano::firstEntryDoneProvider));
        EXPECT_EQ(talvano::saved_sign_ins::all(*authDataBox).size(), 1u) << "the saved sign-in is kept";
    }
}

TEST_F(Registration, DevicesChosenForTheAccountAreAppliedAtTheFirstSignIn) {
    userDevsBox->put(
        QStringLiteral("demo@demo.vats.test"),
        platform::StoreValue::Map{{QStringLiteral("capture"), QStringLiteral("USB headset microphone")},
                                  {QStringLiteral("playback"), QStringLiteral("USB headset")}});
    openPage();
    signIn(QStringLiteral("demo"));
    ASSERT_TRUE(waitForHome());
    const talvano::AppDevices devices = container->read(talvano::appDevicesProvider);
    EXPECT_EQ(devices.captureDevice, QStringLiteral("USB headset microphone"));
    EXPECT_EQ(devices.playbackDevice, QStringLiteral("USB headset"));
    const auto current = parlokit::ConfigurationController::getCurrentAudioDevicesIndex();
    ASSERT_EQ(current.size(), 3);
    EXPECT_EQ(current[0], 1) << "playback";
    EXPECT_EQ(current[1], 1) << "capture";
}

TEST_F(Registration, AutomaticSignInRunsOnlyOnceStartUpIsDoneAndOnlyForTheFirstSignInOfTheProcess) {
    struct Case {
        const char* name;
        bool autoLogin;
        bool lastCredentials;
        bool firstEntryDone;
        bool signsInByItself;
    };
    const Case cases[] = {
        {"first start with the setting", true, true, false, true},
        {"setting off", false, true, false, false},
        {"no last credentials", true, false, false, false},
        {"after the first sign-in of the process", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartProcess();
        authDataBox->clear();
        server.clearRequests();
        talvano::SavedAuthData saved;
        saved.username = QStringLiteral("demo");
        saved.domain = QStringLiteral("demo.vats.test");
        saved.password = password();
        const auto key = authDataBox->add(platform::StoreValue::record(saved));
        if (c.lastCredentials) {
            settingsBox->put(talvano::saved_sign_ins::lastCredentialsKey, static_cast<long long>(*key));
        } else {
            settingsBox->deleteKey(talvano::saved_sign_ins::lastCredentialsKey);
        }
        settingsBox->put(QStringLiteral("autoLogin"), c.autoLogin);
        makeContainer();
        container->notifier(talvano::firstEntryDoneProvider).setState(c.firstEntryDone);
        auto& login = openPage();

        EXPECT_EQ(login.showsBlankArea(), c.signsInByItself);
        settle();
        EXPECT_EQ(signInRequests(), 0u) << "nothing before the start-up has completed";
        auto& app = container->notifier(talvano::appStateControllerProvider);
        platform::spawn(app.initApp(), log);
        if (c.signsInByItself) {
            ASSERT_TRUE(waitForHome());
            EXPECT_EQ(signInRequests(), 1u);
            EXPECT_EQ(server.requests("POST", "/webapi/auth")[0].formValue("password"), server.password());
        } else {
            settle();
            EXPECT_EQ(signInRequests(), 0u);
            EXPECT_FALSE(login.showsBlankArea());
        }
    }
}

TEST_F(Registration, AnAutomaticSignInThatMeetsACaptchaShowsTheFormWithTheCaptchaAndSaysSo) {
    talvano::SavedAuthData saved;
    saved.username = QStringLiteral("demo");
    saved.domain = QStringLiteral("demo.vats.test");
    saved.password = password();
    const auto key = authDataBox->add(platform::StoreValue::record(saved));
    settingsBox->put(talvano::saved_sign_ins::lastCredentialsKey, static_cast<long long>(*key));
    settingsBox->put(QStringLiteral("autoLogin"), true);
    server.setCaptchaRequired(true);
    server.setCaptchaAnswer("77");
    auto& login = openPage();
    ASSERT_TRUE(login.showsBlankArea());
    platform::spawn(container->notifier(talvano::appStateControllerProvider).initApp(), log);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    settle();
    EXPECT_EQ(toasts,
              QStringList{QStringLiteral("Unable to authenticate using saved data: captcha is required")});
    EXPECT_FALSE(login.showsBlankArea());
    EXPECT_TRUE(login.captcha()->isShown());
    EXPECT_FALSE(login.autoLoginPending());

    // Signing out and coming back to the page in the same process does not sign in again.
    type(login.captcha()->field(), QStringLiteral("77"));
    clickLogin();
    ASSERT_TRUE(waitForHome());
    container->notifier(talvano::authorizationDataProvider).setState(nullptr);
    page.reset();
    server.clearRequests();
    auto& again = openPage();
    settle();
    EXPECT_FALSE(again.showsBlankArea());
    EXPECT_EQ(signInRequests(), 0u);
}

} // namespace
} // namespace signintest
