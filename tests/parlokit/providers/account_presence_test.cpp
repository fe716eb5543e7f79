/*
 * Runs the account, volume, message and presence state against the simulated engine. Input comes
 * either from parlosim calls, whose effect is awaited with advanceUntil, or from emitEvent, which
 * hands an event with chosen arguments to the handlers. State is then read from the container, and
 * requests that went out to the engine are read back from its journal through entriesOf. The first
 * test reads state with no engine client present; the others start the engine first, because state
 * holders throw until then.
 */
#include "engine_state_fixture.h"

#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/models/fixed_account.h"

#include "platform/parlo/parlosim.h"

#include <QTest>

#include <cmath>
#include <functional>

using parlokit::BuddyState;

namespace statetest {
namespace {

// The helpers ask the container again on each call, so a test sees the present state and not a
// copy from before an event.
class AccountPresenceTest : public EngineStateTest {
protected:
    parlokit::ConfRefNotifier& conf() { return container->notifier(parlokit::appConfStateProvider); }
    parlokit::PresenceRefNotifier& presence() {
        return container->notifier(parlokit::appPresenceStateProvider);
    }
    QStringList buddies() { return container->read(parlokit::appPresenceStateProvider).buddies; }
    BuddyState buddy(const QString& uri) { return container->read(parlokit::buddyStateProvider, uri); }
    // Walks the journal in order and keeps the subscribe flag of the requests for this one uri. A
    // result of {true, false} therefore means one subscribe followed by one unsubscribe, with
    // requests for other buddies left out.
    std::vector<bool> subscriptionsOf(const QString& uri) {
        std::vector<bool> out;
        for (const auto& e : entriesOf("PresenceController.subscribeBuddy"))
            if (e["args"].value("uri", std::string()) == uri.toStdString())
                out.push_back(e["args"].value("subscribe", false));
        return out;
    }
};

TEST_F(AccountPresenceTest, NoStateHolderIsMadeBeforeTheEngineClient) {
    struct Case {
        const char* holder;
        std::function<void()> read;
    };
    // The reads are wrapped in lambdas so that they run inside EXPECT_THROW below and not while
    // the table is being built.
    const Case cases[] = {
        {"app calls", [&] { container->read(parlokit::appCallStateProvider); }},
        {"app configuration", [&] { container->read(parlokit::appConfStateProvider); }},
        {"app presence", [&] { container->read(parlokit::appPresenceStateProvider); }},
        {"call", [&] { container->read(parlokit::callControllerProvider, QStringLiteral("1")); }},
        {"conference", [&] { container->read(parlokit::conferenceControllerProvider, QStringLiteral("9")); }},
        {"account",
         [&] { container->read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()); }},
        {"buddy",
         [&] { container->read(parlokit::buddyStateProvider, QStringLiteral("sip:bob@demo.example")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        EXPECT_THROW(c.read(), parlokit::LateInitializationError);
    }
    // Nothing reached the engine without a queue.
    const auto journal = command({{"cmd", "journal"}});
    // An entry without a queue field counts as 0 and passes; only an explicit -1 fails, and the
    // entry is then printed.
    for (const auto& entry : journal["entries"])
        EXPECT_NE(entry.value("queue", 0), -1) << entry.dump();
}

TEST_F(AccountPresenceTest, RegistrationStatusIsPostedForEveryAccount) {
    startRegistered();
    std::vector<QString> statuses;
    auto s = conf().registerStatusStream().listen(
        [&](const parlokit::RegisterStatus& status) { statuses.push_back(status.state); });

    // The status of an account that has no state here is still posted to listeners, but no state
    // holder is made for it. The check uses contains, which asks about the holder without reading
    // its state.
    parlosim_registration_result("other", "ERROR_AUTH", 401);
    ASSERT_TRUE(advanceUntil([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, std::vector<QString>{QStringLiteral("ERROR_AUTH")});
    EXPECT_FALSE(container->contains(parlokit::sipAccountControllerProvider(QStringLiteral("other"))));

    // For the fixed account the same kind of event does two things: it is posted as the second
    // status and it also changes the state in that account's record.
    parlosim_registration_result("talvano", "ERROR_NETWORK", 503);
    ASSERT_TRUE(advanceUntil([&] { return statuses.size() == 2; }));
    EXPECT_EQ(container->read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).state,
              QStringLiteral("ERROR_NETWORK"));
    // The account's details come from the engine, which never hands the password back in the clear.
    const auto details =
        container->read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).details;
    EXPECT_EQ(details.at(QStringLiteral("Account.username")), QStringLiteral("100"));
    EXPECT_FALSE(container->read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId())
                     .toString()
                     .contains(QStringLiteral("pw-not-shown")));
}

TEST_F(AccountPresenceTest, AccountListAndDetails) {
    startEngine();
    EXPECT_TRUE(container->read(parlokit::appConfStateProvider).sipAccounts.isEmpty());
    parlokit::StringMap details =
        parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
    conf().addAccount(details);
    // Adding twice sends two requests, yet the account list keeps a single entry, so a repeated
    // add must not make a duplicate.
    conf().addAccount(details);
    EXPECT_EQ(entriesOf("ConfigurationController.addAccount").size(), 2u);
    EXPECT_EQ(container->read(parlokit::appConfStateProvider).sipAccounts,
              QStringList{QStringLiteral("talvano")});

    // accountsChanged takes whatever the engine lists.
    parlokit::ConfigurationController::addAccount(details, QStringLiteral("second"));
    emitEvent("configuration", "accountsChanged", nlohmann::json::array());
    EXPECT_EQ(container->read(parlokit::appConfStateProvider).sipAccounts,
              parlokit::ConfigurationController::getAccountList());
    // After the removal just "second" is left, which shows that the list is replaced on each
    // event. Merging the engine's list into the old one would keep "talvano".
    parlokit::ConfigurationController::removeAccount(parlokit::fixedAccountId());
    emitEvent("configuration", "accountsChanged", nlohmann::json::array());
    EXPECT_EQ(container->read(parlokit::appConfStateProvider).sipAccounts,
              QStringList{QStringLiteral("second")});

    // The event carries the account id and a details map, and the alias shows up in the record of
    // that id.
    emitEvent("configuration", "accountDetailsChanged", {"second", {{"Account.alias", "desk"}}});
    EXPECT_EQ(container->read(parlokit::sipAccountControllerProvider, QStringLiteral("second"))
                  .details.at(QStringLiteral("Account.alias")),
              QStringLiteral("desk"));
}

TEST_F(AccountPresenceTest, VolumeIsTruncatedAndMessagesArePosted) {
    startRegistered();
    EXPECT_EQ(container->read(parlokit::deviceVolumeProvider), 100);
    // Truncation goes toward zero: 57.9 becomes 57 where rounding would give 58, and -3.7 below
    // becomes -3 where rounding down would give -4.
    emitEvent("configuration", "volumeChanged", {"Default speakers", 57.9});
    EXPECT_EQ(container->read(parlokit::deviceVolumeProvider), 57);
    emitEvent("configuration", "volumeChanged", {"Default speakers", -3.7});
    EXPECT_EQ(container->read(parlokit::deviceVolumeProvider), -3);
    // Neither NaN nor 1e300 fits an int, and converting such a double is undefined in C++, so they
    // have to be refused before the conversion. The volume stays at -3 afterwards.
    EXPECT_THROW(conf().volumeChanged(QStringLiteral("x"), std::nan("")), parlokit::ArgumentError);
    EXPECT_THROW(conf().volumeChanged(QStringLiteral("x"), 1e300), parlokit::ArgumentError);
    EXPECT_EQ(container->read(parlokit::deviceVolumeProvider), -3);

    std::vector<parlokit::IncomingSipMessage> messages;
    auto s = conf().incomingMessageStream().listen(
        [&](const parlokit::IncomingSipMessage& m) { messages.push_back(m); });
    parlosim_incoming_message("sip:201@demo.example", "text/plain", "hello");
    ASSERT_TRUE(advanceUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].peerUri, QStringLiteral("sip:201@demo.example"));
    EXPECT_EQ(messages[0].body.at(QStringLiteral("text/plain")), QStringLiteral("hello"));
    // A message with no body parts is still posted, with an empty map. It reaches the listener
    // through the event loop, hence the wait of up to two seconds.
    emitEvent("configuration", "incomingAccountMessage",
              {"talvano", "sip:202@demo.example", "m1", nlohmann::json::object()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, 2000));
    EXPECT_TRUE(messages[1].body.empty());
}

TEST_F(AccountPresenceTest, TheHardwareAudioFormatIsRefusedEveryTime) {
    startRegistered();
    // The second pass shows that one refusal does not change the answer to the next request.
    for (int i = 0; i < 2; ++i) {
        emitEvent("configuration", "getHardwareAudioFormat", nlohmann::json::array({nullptr}));
        EXPECT_EQ(lastResultOf("getHardwareAudioFormat"), 255);
    }
}

TEST_F(AccountPresenceTest, SubscriptionToggleNotesAndEndedSubscriptions) {
    startRegistered();
    const QString bob = QStringLiteral("sip:bob@demo.example");
    // A note for a buddy never subscribed stores nothing.
    emitEvent("presence", "newBuddyNotification", {"talvano", bob.toStdString(), 1, "Online"});
    // Reading an unknown buddy gives its initial record: sub state 0, not active and "Offline",
    // with nothing taken from the note.
    EXPECT_EQ(buddy(bob), (BuddyState{bob, 0, false, QStringLiteral("Offline")}));

    // The method is a toggle. Bob is not on the list, so this call subscribes; list and active
    // flag change at once, while the state text has to wait for the engine's note.
    presence().removeOrDeleteFromSubList(bob);
    EXPECT_EQ(buddies(), QStringList{bob});
    EXPECT_TRUE(buddy(bob).active);
    ASSERT_TRUE(advanceUntil([&] { return buddy(bob).state == QLatin1String("online"); }));
    EXPECT_EQ(buddy(bob).subState, 1);
    // Texts from notes are stored in lower case, so "On The Phone" becomes "on the phone". The
    // initial "Offline" keeps its capital because it does not come from a note.
    emitEvent("presence", "newBuddyNotification", {"talvano", bob.toStdString(), 2, "On The Phone"});
    EXPECT_EQ(buddy(bob).state, QStringLiteral("on the phone"));

    // The engine ends the subscription: the buddy is dropped and later notes are ignored.
    parlosim_subscription_state(bob.toUtf8().constData(), 0);
    ASSERT_TRUE(advanceUntil([&] { return buddies().isEmpty(); }));
    EXPECT_FALSE(buddy(bob).active);
    EXPECT_EQ(buddy(bob).subState, 0);
    emitEvent("presence", "newBuddyNotification", {"talvano", bob.toStdString(), 1, "Online"});
    // The last text outlives the subscription, so the text of a buddy that is not active may be
    // old; active tells whether it still counts.
    EXPECT_EQ(buddy(bob).state, QStringLiteral("on the phone"));

    // Toggling twice subscribes, then unsubscribes.
    presence().removeOrDeleteFromSubList(bob);
    presence().removeOrDeleteFromSubList(bob);
    // The first true is from the start of the test, the other two values from the toggles just
    // above. The subscription that the engine ended by itself adds no false, since no unsubscribe
    // request was sent for it.
    EXPECT_EQ(subscriptionsOf(bob), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(buddies().isEmpty());
    EXPECT_FALSE(buddy(bob).active);

    std::vector<QString> errors;
    auto s = presence().serverErrorStream().listen([&](const QString& e) { errors.push_back(e); });
    parlosim_server_error("503", "presence server down");
    ASSERT_TRUE(advanceUntil([&] { return !errors.empty(); }));
    // Code and text are joined into one string with a colon and a space.
    EXPECT_EQ(errors[0], QStringLiteral("503: presence server down"));
}

TEST_F(AccountPresenceTest, ClearAllBuddiesUnsubscribesEachOnce) {
    startRegistered();
    {
        // With an empty list the task still has to become ready, and it must send nothing.
        auto none = presence().clearAllBuddies();
        EXPECT_TRUE(QTest::qWaitFor([&] { return none.isReady(); }, 1000));
        EXPECT_TRUE(entriesOf("PresenceController.subscribeBuddy").empty());
    }
    const QStringList uris{QStringLiteral("sip:a@demo.example"), QStringLiteral("sip:b@demo.example"),
                           QStringLiteral("sip:c@demo.example")};
    for (const QString& uri : uris)
        presence().removeOrDeleteFromSubList(uri);
    // The list keeps the order in which the buddies were subscribed.
    EXPECT_EQ(buddies(), uris);
    auto task = presence().clearAllBuddies();
    EXPECT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, 1000));
    EXPECT_TRUE(buddies().isEmpty());
    for (const QString& uri : uris) {
        // Exactly one unsubscribe must follow each subscribe. Clearing shortens the list that is
        // being worked through, so a loop over the live list could skip a buddy, which would show
        // here as a lone true.
        EXPECT_EQ(subscriptionsOf(uri), (std::vector<bool>{true, false})) << uri.toStdString();
        EXPECT_FALSE(buddy(uri).active);
    }
}

} // namespace
} // namespace statetest
