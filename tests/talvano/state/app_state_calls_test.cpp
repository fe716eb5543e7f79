/*
 * Checks the application state's handling of calls, messages, buddies, sign-out and campaigns
 * against an engine that records what it is asked. Tests act through app() or a notifier, or
 * inject an engine event with command(), and then compare the provider state with the journal read
 * by entriesOf. A placement that fails returns "-1", and the journal tells whether it was refused
 * beforehand or by the engine. Engine events arrive asynchronously, so a test advances until their
 * effect is visible before it checks anything.
 */
#include "app_state_fixture.h"

#include "parlokit/bindings/presence_controller.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/interface_state_holders.h"

namespace {

using apptest::AppStateTest;
using parlokit::CallEstablishedOperation;
using talvano::CallDetails;
using talvano::CallNumber;
using talvano::CallNumberType;

// Gives details for a number without a known contact. The text is kept exactly as passed, so tests
// can feed in forms such as "sip:301" or "300@".
CallDetails dial(const QString& number, CallNumberType type = CallNumberType::sip) {
    CallDetails details = CallDetails::unknown(number);
    details.number = CallNumber{type, number};
    return details;
}

// Sleeps for a year on the given timers, so a provider built on it stays in its loading state for
// the whole test. The timers are held by pointer across the suspension and must outlive the task.
QCoro::Task<std::optional<pbxrest::User>> neverLoads(platform::TimerFactory* timers) {
    co_await timers->sleepFor(std::chrono::hours(24 * 365));
    co_return std::nullopt;
}

class CallRoutingTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        startSignedInWithAnn();
    }
    // Empty when the call has nothing to do once it is established; otherwise the step chosen when
    // the call was placed.
    std::optional<CallEstablishedOperation> pending(const QString& id) {
        return container->notifier(parlokit::callControllerProvider, id).establishedOperation();
    }
    // Lists the addresses in journal order, including those of placements the engine then failed.
    // An empty list therefore means that the refusal came before the engine.
    QStringList placedUris() {
        QStringList uris;
        for (const auto& e : entriesOf("CallController.placeCallWithMedia"))
            uris << QString::fromStdString(e["args"]["uri"].get<std::string>());
        return uris;
    }
    // Alerts pile up over a whole test, so loops that count them clear the list before each
    // placement.
    apptest::RecordingScreen screen;
};

TEST_F(CallRoutingTest, OwnLoginOrPinIsRefusedWithTheAlertOnlyWithAScreen) {
    struct Case {
        const char* number;
        bool withScreen;
    };
    // 100 is the signed-in login and 7001 the user's own PIN. Both are refused with and without a
    // screen; a null screen only takes away the alert.
    for (const Case c : {Case{"100", true}, Case{"7001", true}, Case{"7001", false}, Case{"100", false}}) {
        screen.alerts.clear();
        const QString id =
            app().placeCall(dial(QString::fromLatin1(c.number)), c.withScreen ? &screen : nullptr);
        EXPECT_EQ(id, "-1") << c.number;
        if (c.withScreen) {
            ASSERT_EQ(screen.alerts.size(), 1u) << c.number;
            EXPECT_EQ(screen.alerts[0].type, talvano::AlertType::error);
            EXPECT_EQ(screen.alerts[0].title, "Error making call");
            EXPECT_EQ(screen.alerts[0].text, "It is impossible to make a call on oneself");
        }
    }
    EXPECT_TRUE(placedUris().isEmpty()) << "no engine call";
    EXPECT_TRUE(container->read(talvano::lastCallDetailsProvider).empty());
}

TEST_F(CallRoutingTest, TargetsWithControlCharactersOrSpacesNeverReachTheEngine) {
    // The unwanted characters stand at the front, in the middle and at the end, in plain numbers
    // and in a full address. The NUL is joined on as a QChar because "\0300" in a literal would be
    // read as the octal escape \030 followed by 0.
    const QString refused[] = {QStringLiteral("300\r\nX-Injected: yes"), QStringLiteral("300\n"),
                               QString(QChar(0)) + QStringLiteral("300"), QStringLiteral("+7 900"),
                               QStringLiteral("sip:300@demo.example\tx")};
    for (const QString& target : refused) {
        screen.alerts.clear();
        EXPECT_EQ(app().placeCall(dial(target), &screen), "-1") << target.toStdString();
        ASSERT_EQ(screen.alerts.size(), 1u);
        EXPECT_EQ(screen.alerts[0].type, talvano::AlertType::error);
        EXPECT_EQ(screen.alerts[0].title, "Error making call");
    }
    EXPECT_TRUE(placedUris().isEmpty()) << "no engine call";
    EXPECT_TRUE(container->read(talvano::lastCallDetailsProvider).empty())
        << "a refused placement is no entry";
    // Differs from the refused "+7 900" only by the space, so it is the space and not the plus
    // sign that causes the refusal.
    EXPECT_NE(app().placeCall(dial(QStringLiteral("+7900")), &screen), "-1")
        << "a plain number still goes out";
}

TEST_F(CallRoutingTest, ASessionDomainThatCouldStartAnotherHeaderLineNeverReachesTheEngine) {
    struct Case {
        const char* name;
        QString domain;
    };
    // The domains are QStrings because one holds a NUL, which would end a C string early. The line
    // separator U+2028 lies outside ASCII, so a check of the ASCII control characters alone would
    // let it through.
    const Case cases[] = {
        {"CR LF and a header", QStringLiteral("demo.example\r\nX: y")},
        {"a line feed at the end", QStringLiteral("demo.example\n")},
        {"NUL", QStringLiteral("demo.example") + QChar(0) + QStringLiteral("x")},
        {"a space", QStringLiteral("demo .example")},
        {"a line separator", QString::fromUtf16(u"demo.example\u2028x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(apptest::session(QStringLiteral("100"), c.domain));
        // None of these three forms names a domain, so the address can only be completed with the
        // one from the session.
        for (const char* number : {"300", "sip:300", "300@"}) {
            screen.alerts.clear();
            EXPECT_EQ(app().placeCall(dial(QString::fromLatin1(number)), &screen), "-1") << number;
            ASSERT_EQ(screen.alerts.size(), 1u) << number;
            EXPECT_EQ(screen.alerts[0].type, talvano::AlertType::error);
            EXPECT_EQ(screen.alerts[0].title, "Error making call");
        }
    }
    EXPECT_TRUE(placedUris().isEmpty()) << "no engine call";
    EXPECT_TRUE(container->read(talvano::lastCallDetailsProvider).empty());

    // What is checked is the address that goes out: one that names its domain takes none from the session.
    EXPECT_NE(app().placeCall(dial(QStringLiteral("sip:300@demo.example")), &screen), "-1");
    signIn(apptest::session());
    EXPECT_NE(app().placeCall(dial(QStringLiteral("301")), &screen), "-1");
    EXPECT_EQ(placedUris(), (QStringList{"sip:300@demo.example", "sip:301@demo.example"}));
}

TEST_F(CallRoutingTest, BuddySubscriptionsToggleInTheEngineAndInTheSet) {
    // The provider is a family keyed by the notification kind, so presence and dialog have
    // separate notifiers and separate sets.
    auto& presence =
        container->notifier(talvano::buddyStorageProvider(talvano::SipNotificationType::presence));
    const talvano::Contact ann =
        apptest::domainUser(42, QStringLiteral("Ann"), QStringLiteral("demo.example"), QStringLiteral("201"));
    EXPECT_EQ(presence.getFullUsernameForContact(ann), "201@demo.example");
    EXPECT_FALSE(presence.checkIfContactSubscribed(ann));
    // The method takes no target state but flips the current one: the first call subscribes and
    // the second, further down, unsubscribes.
    presence.changeContactSubState(ann);
    EXPECT_TRUE(presence.checkIfContactSubscribed(ann));
    EXPECT_EQ(presence.state(), (std::set<QString>{QStringLiteral("201@demo.example")}));
    EXPECT_TRUE(container->read(talvano::buddyStorageProvider(talvano::SipNotificationType::dialog)).empty())
        << "each kind has its own set";
    presence.changeContactSubState(ann);
    EXPECT_TRUE(presence.state().empty());
    const auto calls = entriesOf("PresenceController.subscribeBuddy");
    // Two toggles give exactly two engine calls, so asking whether a contact is subscribed costs
    // none.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["args"]["uri"], "201@demo.example");
    EXPECT_EQ(calls[0]["args"]["subscribe"], true);
    EXPECT_EQ(calls[1]["args"]["subscribe"], false);
    EXPECT_EQ(calls[0]["args"]["accountId"], "talvano");
}

TEST_F(CallRoutingTest, WhileTheUserSettingsLoadOnlyTheUserNameIsOwn) {
    // The PIN comes with the user settings, which this override keeps loading for good. The
    // restart discards what SetUp prepared, so sign-in and engine start are repeated.
    restart({talvano::userSettingsProvider.overrideWith(
        [](platform::Ref& ref) { return neverLoads(&ref.timers()); })});
    signIn();
    ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
    (void)app().placeCall(dial(QStringLiteral("7001")), &screen);
    // 7001 cannot be recognised as the user's own PIN yet, so it goes out like any other number.
    // What the engine answers does not matter here, only that it was asked.
    EXPECT_EQ(placedUris(), QStringList{"sip:7001@demo.example"});
    for (const auto& alert : screen.alerts)
        EXPECT_NE(alert.text, "It is impossible to make a call on oneself");
    // The login is known from the session itself and is refused without waiting for the settings.
    EXPECT_EQ(app().placeCall(dial(QStringLiteral("100")), &screen), "-1");
}

TEST_F(CallRoutingTest, PlacedCallsGetTheirDetailsPendingOperationAndRecentEntry) {
    CallDetails first = dial(QStringLiteral("300"));
    // Set to a value of its own so that the comparisons with first show the details are kept whole
    // and not rebuilt from the number.
    first.forCurrentCampaign = true;
    const QString audio = app().placeCall(first, &screen);
    ASSERT_NE(audio, "-1");
    EXPECT_FALSE(audio.isEmpty());
    EXPECT_EQ(pending(audio), std::nullopt) << "a lone audio call waits for nothing";
    EXPECT_EQ(container->read(talvano::callDetailsProvider, audio), first);

    // The second call joins a conference only if another one is active, and the first becomes
    // active only after the engine reports it. Placing the second call sooner would test the
    // lone-call case instead.
    ASSERT_TRUE(advanceUntil(
        [&] { return container->read(parlokit::appCallStateProvider).activeCalls.contains(audio); }));
    const QString video = app().placeCall(dial(QStringLiteral("sip:301")), nullptr, true);
    ASSERT_NE(video, "-1");
    // Joining the other call takes precedence over turning on video, which is what a lone video
    // call waits for.
    EXPECT_EQ(pending(video), CallEstablishedOperation::addToConference) << "another call is active";

    const auto placed = entriesOf("CallController.placeCallWithMedia");
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0]["args"]["uri"], "sip:300@demo.example");
    EXPECT_EQ(placed[1]["args"]["uri"], "sip:301@demo.example");
    // The order is audio, then video. A video call asks for both streams from the start, while the
    // audio call's list has one entry.
    const auto& media = placed[1]["args"]["media"];
    ASSERT_EQ(media.size(), 2u) << "audio and video even when joining a conference";
    EXPECT_EQ(media[0]["MEDIA_TYPE"], "MEDIA_TYPE_AUDIO");
    EXPECT_EQ(media[0]["LABEL"], "audio_0");
    EXPECT_EQ(media[0]["SOURCE"], "");
    EXPECT_EQ(media[1]["MEDIA_TYPE"], "MEDIA_TYPE_VIDEO");
    EXPECT_EQ(media[1]["LABEL"], "video_0");
    EXPECT_FALSE(media[1].contains("SOURCE"));
    EXPECT_EQ(placed[0]["args"]["media"].size(), 1u);

    const auto recent = container->read(talvano::lastCallDetailsProvider);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].second, first);
    EXPECT_EQ(recent[1].second.number.number, "sip:301");
    // Entries run from oldest to newest; both calls may fall on the same clock tick, so equal
    // times are allowed.
    EXPECT_LE(recent[0].first, recent[1].first);
    EXPECT_TRUE(screen.alerts.empty());
}

TEST_F(CallRoutingTest, LoneVideoCallTurnsOnVideoOnceTalking) {
    const QString id = app().placeCall(dial(QStringLiteral("302")), nullptr, true);
    ASSERT_NE(id, "-1");
    // The same placement with another call active waits for addToConference instead, so this case
    // must run without an earlier call.
    EXPECT_EQ(pending(id), CallEstablishedOperation::turnOnVideo);
}

TEST_F(CallRoutingTest, EngineGivingNoCallIsAnErrorNotACallUnderAnEmptyIdNorARecentCall) {
    struct Case {
        const char* name;
        const char* fault; // armed in the engine; none: the engine answers "" for an account it lacks
    };
    const Case cases[] = {{"engine text unreadable: the binding throws", "nullText"},
                          {"empty call id", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.fault) {
            // The restart gives an engine without the account, which is what makes it answer with
            // an empty id in this case.
            restart();
            signIn();
            ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
        } else {
            // Armed for a single use, so it has to be set right before the placement it is meant
            // for.
            ASSERT_TRUE(command({{"cmd", "fault"}, {"name", c.fault}, {"count", 1}})["ok"].get<bool>());
        }
        screen.alerts.clear();
        // Both counts are taken anew in each round, after any restart, so the checks below measure
        // this one placement.
        const std::size_t before = container->read(talvano::lastCallDetailsProvider).size();
        const std::size_t asked = entriesOf("CallController.placeCallWithMedia").size();
        const QString id = app().placeCall(dial(QStringLiteral("303")), &screen);
        EXPECT_EQ(id, "-1");
        ASSERT_EQ(screen.alerts.size(), 1u);
        EXPECT_EQ(screen.alerts[0].type, talvano::AlertType::error);
        EXPECT_EQ(screen.alerts[0].title, "Error making call");
        // Tells these failures from the refusals in the earlier tests, where the journal has no
        // placement at all.
        EXPECT_EQ(entriesOf("CallController.placeCallWithMedia").size(), asked + 1) << "the engine was asked";
        // An unchecked empty id would become the key of both families and leave a call there that
        // nobody can reach. contains is used because reading a provider would create the entry
        // being looked for.
        EXPECT_FALSE(container->contains(talvano::callDetailsProvider(QString())));
        EXPECT_FALSE(container->contains(parlokit::callControllerProvider(QString())));
        EXPECT_EQ(container->read(talvano::lastCallDetailsProvider).size(), before)
            << "a call that never started is no recent call";
    }
}

TEST_F(CallRoutingTest, IncomingCallsAreStoredUnderTheEngineCallIdWithTheResolvedPeer) {
    struct Case {
        const char* from;
        const char* shown;
        std::int64_t contactId;
    };
    // 201 is found as Ann with contact id 42, while 555 is unknown and gets -1. In the second
    // sender the display name and the brackets are dropped, leaving the user part as the number.
    for (const Case c :
         {Case{"sip:201@demo.example", "201", 42}, Case{"\"Bob\" <sip:555@demo.example>", "555", -1}}) {
        const auto reply = command({{"cmd", "incomingCall"}, {"from", c.from}, {"video", false}});
        // A reply without a call id gives an empty string here, so the assertion below reports it
        // instead of a JSON exception.
        const QString id = QString::fromStdString(reply.value("callId", std::string()));
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(advanceUntil([&] { return container->contains(talvano::callDetailsProvider(id)); }))
            << c.from;
        const CallDetails details = container->read(talvano::callDetailsProvider, id);
        EXPECT_EQ(details.contact.id, c.contactId) << c.from;
        EXPECT_EQ(details.number.number, c.shown);
        // The search takes the domain along with the login, so the same login at another host is a
        // different peer.
        EXPECT_TRUE(
            directory->searched.contains(QString::fromLatin1(c.shown) + QStringLiteral("|demo.example")));
    }
}

TEST_F(CallRoutingTest, IncomingMessagesAreRoutedByTheirContentType) {
    struct Case {
        const char* name;
        nlohmann::json body;
        const char* from;
        std::size_t chats;
        std::size_t transfers;
    };
    // A message is delivered only if the sender's login and host both belong to a domain user. The
    // host is compared without regard to case, port or parameters, so
    // DEMO.example:5060;transport=udp still matches demo.example. Other content types and an empty
    // body reach neither list.
    const Case cases[] = {
        {"text from a domain user", {{"text/plain", "hello"}}, "sip:201@demo.example", 1, 0},
        {"text from a stranger", {{"text/plain", "hi"}}, "sip:999@demo.example", 0, 0},
        {"text from a known login at another host", {{"text/plain", "hi"}}, "sip:201@evil.example", 0, 0},
        {"text from a domain user with a name and port",
         {{"text/plain", "hi"}},
         "\"Ann\" <sip:201@DEMO.example:5060;transport=udp>",
         1,
         0},
        {"transfer from a domain user",
         {{"application/file-transfer", "{\"a\":1}"}},
         "sip:201@demo.example",
         0,
         1},
        {"transfer from a stranger", {{"application/file-transfer", "{}"}}, "sip:999@demo.example", 0, 0},
        {"transfer from a known login at another host",
         {{"application/file-transfer", "{}"}},
         "sip:201@evil.example",
         0,
         0},
        {"typing notice", {{"application/im-iscomposing+xml", "<x/>"}}, "sip:201@demo.example", 0, 0},
        {"empty map", nlohmann::json::object(), "sip:201@demo.example", 0, 0},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chats->messages.clear();
        transfers->messages.clear();
        ASSERT_TRUE(
            command({{"cmd", "incomingMessage"}, {"from", c.from}, {"body", c.body}})["ok"].get<bool>());
        // The engine's message reaches the configuration state holder's stream first.
        auto& conf = container->notifier(parlokit::appConfStateProvider);
        bool arrived = false;
        // Several rows expect zero messages, which is also what the lists show before delivery.
        // The probe proves that the message has arrived, so a zero means it was dropped. The
        // subscription is kept in a variable so that it lasts through the wait.
        auto probe =
            conf.incomingMessageStream().listen([&](const parlokit::IncomingSipMessage&) { arrived = true; });
        ASSERT_TRUE(advanceUntil([&] { return arrived; }));
        // The probe may fire before the application's own handling has finished, so remaining
        // events are run before the counts are read.
        testsupport::drainEvents();
        ++seen;
        EXPECT_EQ(chats->messages.size(), c.chats);
        EXPECT_EQ(transfers->messages.size(), c.transfers);
    }
    ASSERT_EQ(seen, std::size(cases));

    // The text's chat and message.
    chats->messages.clear();
    // Taken before the message is sent, as the lower bound for its creation time.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    command(
        {{"cmd", "incomingMessage"}, {"from", "sip:201@demo.example"}, {"body", {{"text/plain", "ping"}}}});
    ASSERT_TRUE(advanceUntil([&] { return !chats->messages.empty(); }));
    const auto& [chatId, message] = chats->messages[0];
    // The chat and the author are identified by Ann's contact id, 42, and not by the login 201
    // from the address.
    EXPECT_EQ(chatId, "42");
    EXPECT_EQ(message.authorId, "42");
    EXPECT_EQ(message.authorFirstName, "Ann");
    EXPECT_EQ(message.text, "ping");
    EXPECT_EQ(message.id.size(), 24);
    EXPECT_GE(message.createdAt, before);
    EXPECT_EQ(message.time.timeSpec(), Qt::LocalTime);

    transfers->messages.clear();
    command({{"cmd", "incomingMessage"},
             {"from", "sip:201@demo.example"},
             {"body", {{"application/file-transfer", "B"}}}});
    ASSERT_TRUE(advanceUntil([&] { return !transfers->messages.empty(); }));
    // A transfer is filed under the sender's login, 201, unlike a chat. The body is passed on as
    // it came: "B" is not JSON and still arrives unchanged.
    EXPECT_EQ(transfers->messages[0], std::make_pair(QStringLiteral("201"), QStringLiteral("B")));
}

TEST_F(CallRoutingTest, SignOutClearsTheScreensTheSessionAndTheEngineAccount) {
    // The details, the panel, the menu and the readiness for calls are first moved away from their
    // signed-out values; otherwise the checks after logout would pass even if it reset nothing.
    QObject view;
    container->notifier(talvano::detailsProvider).setState(QPointer<QObject>(&view));
    container->notifier(talvano::isDetailsPanelHidden).setState(false);
    container->notifier(talvano::menuKeyProvider).setState(talvano::MenuKey::history);
    app().readyToRecieveCalls();
    auto& buddies = container->notifier(parlokit::appPresenceStateProvider);
    // This call is what fills the buddy list here, as the wait below shows; logout then has a
    // subscription to end.
    buddies.removeOrDeleteFromSubList(QStringLiteral("sip:201@demo.example"));
    ASSERT_TRUE(
        advanceUntil([&] { return !container->read(parlokit::appPresenceStateProvider).buddies.isEmpty(); }));
    ASSERT_NE(instance->authData, nullptr);

    // Logout is asynchronous, so the task is run to its end before the state is compared.
    testsupport::runTask(app().logout());

    EXPECT_EQ(container->read(talvano::detailsProvider), QPointer<QObject>());
    EXPECT_TRUE(container->read(talvano::isDetailsPanelHidden));
    EXPECT_EQ(container->read(talvano::authorizationDataProvider), nullptr);
    EXPECT_EQ(instance->authData, nullptr);
    EXPECT_FALSE(appState().readyForCalls);
    EXPECT_EQ(container->read(talvano::menuKeyProvider), talvano::MenuKey::contacts);
    // Setting up the buddy may have left entries of its own, so the last one is examined. The
    // check for an empty list must come first, since back() needs an element.
    const auto unsubscribed = entriesOf("PresenceController.subscribeBuddy");
    ASSERT_FALSE(unsubscribed.empty());
    EXPECT_EQ(unsubscribed.back()["args"]["subscribe"], false);
    const auto active = entriesOf("ConfigurationController.setAccountActive");
    ASSERT_FALSE(active.empty());
    EXPECT_EQ(active.back()["args"]["active"], false);
    EXPECT_EQ(active.back()["args"]["accountId"], "talvano");
}

TEST_F(CallRoutingTest, SessionIsMirroredIntoTheInstanceContext) {
    const auto next = apptest::session(QStringLiteral("102"));
    // Replaces the session of user 100 without a sign-out, so the context has to follow each
    // change and not only the first sign-in.
    signIn(next);
    EXPECT_EQ(instance->authData, next);
    EXPECT_EQ(container->read(talvano::userProvider).fullId(), "102@demo.example");
}

TEST_F(CallRoutingTest, CampaignStaysTheFirstUntilFinished) {
    std::vector<talvano::Campaign> started;
    // The hook is set before the restart so that the rebuilt application state works with it.
    services.initCampaign = [&](const talvano::Campaign& c) { started.push_back(c); };
    restart();
    app().startNewCampaign({1, QStringLiteral("spring")});
    // Ignored while the first campaign runs: the current campaign stays "spring" and the hook is
    // not called again.
    app().startNewCampaign({2, QStringLiteral("summer")});
    EXPECT_EQ(appState().currentCampaign->name, "spring");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].id, 1);
    // Campaign 2 never became the current one, so finishing it leaves campaign 1 in place.
    app().finishCampaign({2, QStringLiteral("summer")});
    EXPECT_EQ(appState().currentCampaign->id, 1) << "only the campaign it was started for is cleared";
    app().finishCampaign({1, QStringLiteral("spring")});
    EXPECT_EQ(appState().currentCampaign, std::nullopt);
    // With the slot free again, the campaign that was ignored before is accepted and the hook runs
    // a second time.
    app().startNewCampaign({2, QStringLiteral("summer")});
    EXPECT_EQ(appState().currentCampaign->id, 2);
    EXPECT_EQ(started.size(), 2u);
}

} // namespace
