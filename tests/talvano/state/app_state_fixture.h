/*
 * Holds recorders, a small contact book and a GoogleTest fixture through which state tests run
 * against a real store and a simulated engine. The recorders and the book are shared objects
 * placed in services, so a test can fill or inspect them while the state uses the same instances.
 * A derived test runs the base SetUp, adjusts members, calls makeContainer and then reaches the
 * state through app and appState. Two clocks are involved: advanceUntil moves the engine, while
 * the container's timers are moved through the fixture's timer factory.
 */
#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano_state_fixture.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "platform/parlo/parlosim.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/user_provider.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// A chat store that records what reaches it.
class RecordingChats final : public talvano::ChatService {
public:
    void newChatMessage(const QString& chatId, talvano::ReceivedChatMessage message) override {
        messages.emplace_back(chatId, std::move(message));
    }
    QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call,
                                                             platform::WindowId fromWindowId) override {
        calls.emplace_back(call.method, fromWindowId);
        co_return QStringLiteral("chats:") + call.method;
    }
    std::vector<std::pair<QString, talvano::ReceivedChatMessage>> messages;
    std::vector<std::pair<QString, platform::WindowId>> calls;
};

class RecordingTransfers final : public talvano::FileTransferService {
public:
    void incomingTransferMessage(const QString& peer, const QString& body) override {
        messages.emplace_back(peer, body);
    }
    QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call) override {
        calls << call.method;
        co_return QStringLiteral("transfers:") + call.method;
    }
    std::vector<std::pair<QString, QString>> messages;
    QStringList calls;
};

// A domain user as the books would build it.
inline talvano::Contact domainUser(std::int64_t id, const QString& displayName, const QString& domainName,
                                   const QString& login) {
    talvano::Contact contact;
    contact.id = id;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = displayName;
    contact.domainName = domainName;
    contact.name = login;
    return contact;
}

// A contact book with a few domain users.
class SmallDirectory final : public talvano::ContactDirectory {
public:
    talvano::CallDetails searchCallDetails(const QString& text, const QString& domainName) const override {
        searched << text + QStringLiteral("|") + domainName;
        // The domain is logged but does not narrow the match: a login found here counts for
        // whatever domain was asked.
        if (const auto contact = userContactByName(text)) {
            talvano::CallDetails details;
            details.contact = *contact;
            details.number = {talvano::CallNumberType::sip, text};
            return details;
        }
        return talvano::CallDetails::unknown(text, domainName);
    }
    std::optional<talvano::Contact> userContactByName(const QString& login) const override {
        for (const auto& contact : users) {
            if (contact.name == login)
                return contact;
        }
        return std::nullopt;
    }
    platform::Json contactJsonById(const QString& id) const override {
        for (const auto& contact : users) {
            if (QString::number(contact.id) == id)
                return platform::Json{{"id", contact.id}, {"displayName", contact.displayName.toStdString()}};
        }
        return talvano::unknownContactJson();
    }
    platform::Json contactJsonByName(const QString& login) const override {
        if (const auto contact = userContactByName(login))
            return platform::Json{{"id", contact->id}, {"displayName", contact->displayName.toStdString()}};
        return talvano::unknownContactJson();
    }
    std::vector<talvano::Contact> users;
    // Mutable because searchCallDetails is const yet has to log what it was asked.
    mutable QStringList searched;
};

// Keeps alerts instead of displaying them, so a test reads type, title and text in the order they
// were raised. The reference returned by localizations points into this object and must not
// outlive it.
class RecordingScreen final : public talvano::ScreenContext {
public:
    const talvano::TalvanoLocalizations& localizations() const override { return texts; }
    void simpleAlert(talvano::AlertType type, const QString& title, const QString& text) override {
        alerts.push_back({type, title, text});
    }
    struct Alert {
        talvano::AlertType type;
        QString title;
        QString text;
    };
    talvano::TalvanoLocalizations texts;
    std::vector<Alert> alerts;
};

// Builds a new object on each call, so a test can change one session without touching another.
// User 100 gets the display name "User 100"; the id, type and operator flag are the same for
// whichever user is passed.
inline std::shared_ptr<talvano::AuthorizationData>
session(const QString& user = QStringLiteral("100"), const QString& domain = QStringLiteral("demo.example")) {
    auto s = std::make_shared<talvano::AuthorizationData>();
    s->userName = user;
    s->userDisplayName = QStringLiteral("User ") + user;
    s->domainName = domain;
    s->userId = 11;
    s->userType = 2;
    s->isOperator = true;
    s->token = QStringLiteral("token-not-shown");
    return s;
}

// The main window's state over a real store and the engine stand-in behind the real
// binding, with the container's timers in virtual time.
class AppStateTest : public ::testing::Test {
protected:
    // Leaves container null: the test calls makeContainer itself, after any change to services or
    // settings.
    void SetUp() override {
        parlosim_reset();
        engineFolder = testsupport::freshDir(QStringLiteral("engine"));
        // A failed assertion leaves SetUp at once, and GoogleTest then skips the test body, so no
        // test runs with services left unset.
        ASSERT_TRUE(testsupport::writeEngineScenario(engineFolder, R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
registration:
  delayMs: 50
devices:
  audioInput: ["Default microphone", "USB headset microphone"]
  audioOutput: ["Default speakers", "USB headset"]
  video: ["Integrated camera", "USB camera"]
farEnds:
  default: {action: answer, ringAfterMs: 100, answerAfterMs: 300}
)"));
        instance = std::make_shared<talvano::EngineInstance>();
        instance->appStorage.appData = engineFolder;
        // Points into the fixture's store, so it has to be fetched again when that store is closed
        // and reopened.
        devicesBox = &fixture.store->openBox(QStringLiteral("user_devs"));
        services = talvano::defaultAppStateServices();
        services.contacts = directory;
        services.chats = chats;
        services.transfers = transfers;
    }

    void TearDown() override {
        // The container goes before the engine reset, so its providers are not left running over
        // an engine that was reset under them.
        container.reset();
        testsupport::resetEngineStandIn();
    }

    // The container as the shell makes it; extra overrides go first.
    void makeContainer(std::vector<platform::Override> extra = {}) {
        // The list starts from the shell's overrides and ends with extra, which may name a
        // provider that is already in it, as the chat fixture does with appStateServicesProvider.
        auto overrides = fixture.shellOverrides();
        overrides.push_back(talvano::engineInstanceProvider.overrideWithValue(instance));
        overrides.push_back(talvano::appStateServicesProvider.overrideWithValue(services));
        overrides.push_back(talvano::userDevicesBoxProvider.overrideWithValue(devicesBox));
        overrides.push_back(talvano::userSettingsProvider.overrideWithValue(userSettings));
        overrides.push_back(talvano::awayTimerHookOverride());
        for (auto& o : extra)
            overrides.push_back(std::move(o));
        container = fixture.make(std::move(overrides));
    }

    // A fresh container and a fresh engine (not started).
    void restart(std::vector<platform::Override> extra = {}) {
        // Emptied first so that the old container is gone before the engine is reset and a new one
        // is built. The instance, store and recorders are held by the fixture and carry over,
        // including what was recorded so far.
        container.reset();
        testsupport::resetEngineStandIn();
        instance->authData.reset(); // a main window starts signed out
        makeContainer(std::move(extra));
    }

    // Needs a container. The reference must not be kept across restart, which destroys the
    // container it came from.
    talvano::AppStateNotifier& app() { return container->notifier(talvano::appStateControllerProvider); }
    talvano::AppState appState() { return container->read(talvano::appStateControllerProvider); }

    // Replaces the whole authorization state; the default session uses the same user and host that
    // startRegistered gives the account.
    void signIn(std::shared_ptr<talvano::AuthorizationData> s = session()) {
        container->notifier(talvano::authorizationDataProvider).setState(std::move(s));
    }

    // Engine started and the application's account registered.
    void startRegistered() {
        // A failed assertion returns from this function alone, so a caller that must stop has to
        // check HasFatalFailure.
        ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
        auto& conf = container->notifier(parlokit::appConfStateProvider);
        parlokit::StringMap details =
            parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
        details[QStringLiteral("Account.username")] = QStringLiteral("100");
        details[QStringLiteral("Account.hostname")] = QStringLiteral("demo.example");
        conf.addAccount(details);
        parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
        ASSERT_TRUE(advanceUntil([&] {
            return container->read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId())
                       .state == QLatin1String("REGISTERED");
        }));
    }

    // Signed in as a user with PIN 7001 and Ann (201) in the directory, the account registered.
    void startSignedInWithAnn() {
        pbxrest::User user;
        user.pin = QStringLiteral("7001");
        // Set before makeContainer, which is where userSettings is handed to its provider.
        userSettings = user;
        directory->users = {
            domainUser(42, QStringLiteral("Ann"), QStringLiteral("demo.example"), QStringLiteral("201"))};
        makeContainer();
        signIn();
        (void)testsupport::runTask(container->future(talvano::userSettingsProvider));
        startRegistered();
    }

    // Checks done before moving time, so a condition that already holds costs no engine time.
    // After a 20 ms engine step it processes Qt events for up to 20 ms of real time, which lets
    // queued work run. The predicate may be called many times and should have no side effects. The
    // default limit allows 251 steps, or 5020 engine ms, before a last check decides the result.
    bool advanceUntil(const std::function<bool()>& done, int maxEngineMs = 5000) {
        for (int elapsed = 0; elapsed <= maxEngineMs; elapsed += 20) {
            if (done())
                return true;
            parlosim_advance(20);
            if (QTest::qWaitFor(done, 20))
                return true;
        }
        return done();
    }

public:
    // Static and public so that free helpers outside the class can call them, as publishedNotes
    // does with entriesOf.
    static nlohmann::json command(const nlohmann::json& c) { return testsupport::engineCommand(c); }
    static std::vector<nlohmann::json> entriesOf(const std::string& op) {
        return testsupport::engineJournal(op);
    }

protected:
    talvanotest::StateFixture fixture;
    QString engineFolder;
    std::shared_ptr<talvano::EngineInstance> instance;
    platform::Box* devicesBox = nullptr;
    std::shared_ptr<SmallDirectory> directory = std::make_shared<SmallDirectory>();
    std::shared_ptr<RecordingChats> chats = std::make_shared<RecordingChats>();
    std::shared_ptr<RecordingTransfers> transfers = std::make_shared<RecordingTransfers>();
    std::optional<pbxrest::User> userSettings;
    talvano::AppStateServices services;
    // Declared last, so it is destroyed before the store, instance and services it was built from.
    std::unique_ptr<platform::ProviderContainer> container;
};

} // namespace apptest
