/*
 * Drives an application state container against a simulated call engine, with recorders taking the
 * place of services the state talks to. SetUp resets the engine, writes its scenario and fills the
 * services bundle; makeContainer then hands the members over as provider overrides, and
 * startRegistered starts the engine and registers an account. Changes to services, userSettings or
 * instance therefore belong before makeContainer. Engine time is moved by advanceUntil, which also
 * lets Qt deliver events between steps.
 */
#include "app_state_fixture.h"

namespace apptest {

void RecordingChats::newChatMessage(const QString& chatId, talvano::ReceivedChatMessage message) {
    messages.emplace_back(chatId, std::move(message));
}

QCoro::Task<std::optional<QString>> RecordingChats::handleMethodCallback(platform::WindowMethodCall call,
                                                                         platform::WindowId fromWindowId) {
    // Recorded before the reply is built, so a call shows up in calls together with the window it
    // came from. A method "open" is answered with "chats:open", and the prefix tells a test which
    // service took the call.
    calls.emplace_back(call.method, fromWindowId);
    co_return QStringLiteral("chats:") + call.method;
}

void RecordingTransfers::incomingTransferMessage(const QString& peer, const QString& body) {
    messages.emplace_back(peer, body);
}

QCoro::Task<std::optional<QString>>
RecordingTransfers::handleMethodCallback(platform::WindowMethodCall call) {
    calls << call.method;
    co_return QStringLiteral("transfers:") + call.method;
}

talvano::Contact domainUser(std::int64_t id, const QString& displayName, const QString& domainName,
                            const QString& login) {
    talvano::Contact contact;
    contact.id = id;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = displayName;
    contact.domainName = domainName;
    contact.name = login;
    return contact;
}

talvano::CallDetails SmallDirectory::searchCallDetails(const QString& text, const QString& domainName) const {
    // Logged before the lookup, so misses are recorded as well. Searching 201 in demo.example adds
    // "201|demo.example".
    searched << text + QStringLiteral("|") + domainName;
    if (const auto contact = userContactByName(text)) {
        talvano::CallDetails details;
        details.contact = *contact;
        details.number = {talvano::CallNumberType::sip, text};
        return details;
    }
    return talvano::CallDetails::unknown(text, domainName);
}

// Scans users in order with an exact, case-sensitive comparison of the login, so the first of two
// equal logins wins. The display name is not looked at: the contact Ann with login 201 is found as
// 201, not as Ann.
std::optional<talvano::Contact> SmallDirectory::userContactByName(const QString& login) const {
    for (const auto& contact : users) {
        if (contact.name == login)
            return contact;
    }
    return std::nullopt;
}

platform::Json SmallDirectory::contactJsonById(const QString& id) const {
    for (const auto& contact : users) {
        // The id is compared as text, so 42 matches "42" but not "042", and text that is no number
        // ends in the unknown contact without a parse step.
        if (QString::number(contact.id) == id)
            return platform::Json{{"id", contact.id}, {"displayName", contact.displayName.toStdString()}};
    }
    return talvano::unknownContactJson();
}

platform::Json SmallDirectory::contactJsonByName(const QString& login) const {
    if (const auto contact = userContactByName(login))
        return platform::Json{{"id", contact->id}, {"displayName", contact->displayName.toStdString()}};
    return talvano::unknownContactJson();
}

const talvano::TalvanoLocalizations& RecordingScreen::localizations() const {
    return texts;
}

void RecordingScreen::simpleAlert(talvano::AlertType type, const QString& title, const QString& text) {
    alerts.push_back({type, title, text});
}

std::shared_ptr<talvano::AuthorizationData> session(const QString& user, const QString& domain) {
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

void AppStateTest::SetUp() {
    // The engine is reached through free functions, so its state is not tied to this test object
    // and is cleared before the scenario is written.
    parlosim_reset();
    engineFolder = testsupport::freshDir(QStringLiteral("engine"));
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
    devicesBox = &fixture.store->openBox(QStringLiteral("user_devs"));
    // The defaults come first and three members are replaced after; assigning the defaults later
    // would drop the recorders.
    services = talvano::defaultAppStateServices();
    services.contacts = directory;
    services.chats = chats;
    services.transfers = transfers;
}

void AppStateTest::TearDown() {
    container.reset();
    testsupport::resetEngineStandIn();
}

void AppStateTest::makeContainer(std::vector<platform::Override> extra) {
    auto overrides = fixture.shellOverrides();
    overrides.push_back(talvano::engineInstanceProvider.overrideWithValue(instance));
    overrides.push_back(talvano::appStateServicesProvider.overrideWithValue(services));
    overrides.push_back(talvano::userDevicesBoxProvider.overrideWithValue(devicesBox));
    overrides.push_back(talvano::userSettingsProvider.overrideWithValue(userSettings));
    overrides.push_back(talvano::awayTimerHookOverride());
    for (auto& o : extra)
        overrides.push_back(std::move(o));
    // Assignment builds the new container before the old one is destroyed; restart avoids that
    // overlap by emptying the pointer first.
    container = fixture.make(std::move(overrides));
}

void AppStateTest::restart(std::vector<platform::Override> extra) {
    container.reset();
    testsupport::resetEngineStandIn();
    instance->authData.reset(); // a main window starts signed out
    makeContainer(std::move(extra));
}

talvano::AppStateNotifier& AppStateTest::app() {
    return container->notifier(talvano::appStateControllerProvider);
}

talvano::AppState AppStateTest::appState() {
    return container->read(talvano::appStateControllerProvider);
}

void AppStateTest::signIn(std::shared_ptr<talvano::AuthorizationData> s) {
    container->notifier(talvano::authorizationDataProvider).setState(std::move(s));
}

void AppStateTest::startRegistered() {
    ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
    auto& conf = container->notifier(parlokit::appConfStateProvider);
    parlokit::StringMap details =
        parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
    details[QStringLiteral("Account.username")] = QStringLiteral("100");
    details[QStringLiteral("Account.hostname")] = QStringLiteral("demo.example");
    conf.addAccount(details);
    // The account is addressed by the fixed id, so addAccount has to come first.
    parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
    // The scenario delays registration by 50 engine ms, so with steps of 20 the state can turn at
    // the third step, at 60.
    ASSERT_TRUE(advanceUntil([&] {
        return container->read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).state ==
               QLatin1String("REGISTERED");
    }));
}

void AppStateTest::startSignedInWithAnn() {
    pbxrest::User user;
    user.pin = QStringLiteral("7001");
    userSettings = user;
    directory->users = {
        domainUser(42, QStringLiteral("Ann"), QStringLiteral("demo.example"), QStringLiteral("201"))};
    makeContainer();
    signIn();
    (void)testsupport::runTask(container->future(talvano::userSettingsProvider));
    startRegistered();
}

bool AppStateTest::advanceUntil(const std::function<bool()>& done, int maxEngineMs) {
    // With maxEngineMs 50 the loop runs for 0, 20 and 40, which moves the engine by 60 ms; a
    // negative limit skips the loop and leaves the single check at the end.
    for (int elapsed = 0; elapsed <= maxEngineMs; elapsed += 20) {
        if (done())
            return true;
        parlosim_advance(20);
        if (QTest::qWaitFor(done, 20))
            return true;
    }
    return done();
}

nlohmann::json AppStateTest::command(const nlohmann::json& c) {
    return testsupport::engineCommand(c);
}

std::vector<nlohmann::json> AppStateTest::entriesOf(const std::string& op) {
    return testsupport::engineJournal(op);
}

} // namespace apptest
