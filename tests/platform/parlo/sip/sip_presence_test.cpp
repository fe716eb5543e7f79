// Presence on the SIP engine: what it publishes reaches a SIPp watcher through Kamailio's presence
// server, and what a SIPp publisher sets reaches the engine's subscription.
#include "sip_session.h"

#include <utility>

namespace parlotest {

namespace {

// The helpers work on the one account "talvano", which signIn() adds, and they read the events the
// client has recorded so far. Those lists grow until clearEvents(), so a test waits with pump()
// for a count and then compares the whole list, which also catches a notification too many.
class SipPresence : public SipSession {
protected:
    // Returns without waiting for any effect; the caller pumps until the watcher or an event shows
    // it. The handles made by lib.text() are released here, after the call that uses them.
    void publish(const std::string& note, bool open = true) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* text = lib.text(note);
        lib.parlokit_bindings_PresenceController_publish__String_Boolean_String(client->queue, account,
                                                                                open ? 1 : 0, text);
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(text);
    }
    // One binding serves both directions: the last argument is 1 to subscribe and 0 to end the
    // subscription. The outcome comes later, as a subscriptionStateChanged event.
    void subscribe(const std::string& uri, bool on) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* buddy = lib.text(uri);
        lib.parlokit_bindings_PresenceController_subscribeBuddy__String_String_Boolean(client->queue, account,
                                                                                       buddy, on ? 1 : 0);
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(buddy);
    }
    // (status, note) of each newBuddyNotification for uri, in order.
    std::vector<std::pair<int, std::string>> notes(const std::string& uri) const {
        // Built afresh from the recorded events on each call, so a size of 3 means the third
        // notification for this uri since the engine started or clearEvents() ran. Other buddies'
        // events are passed over, but an event for another account fails the test.
        std::vector<std::pair<int, std::string>> out;
        for (const auto& e : client->eventsOf("newBuddyNotification")) {
            EXPECT_EQ(e.args[0], "talvano");
            if (e.args[1] == uri)
                out.emplace_back(e.args[2].get<int>(), e.args[3].get<std::string>());
        }
        return out;
    }
    // The tests read 1 as a subscription that is held and 0 as one that has ended or was refused;
    // {1} therefore also says that it never broke off.
    std::vector<int> subscriptionStates(const std::string& uri) const {
        std::vector<int> out;
        for (const auto& e : client->eventsOf("subscriptionStateChanged")) {
            EXPECT_EQ(e.args[0], "talvano");
            if (e.args[1] == uri)
                out.push_back(e.args[2].get<int>());
        }
        return out;
    }
    std::size_t messagesSeen() const { return client->eventsOf("incomingAccountMessage").size(); }
    std::string logs() const { return sippLog() + registrar.process.log(); }
    // The entity tag presence_publish.xml logged.
    std::string publishedTag() const {
        // The action log is read whole, so call this after sippExit(), when SIPp has finished
        // writing it.
        std::string etag = sippActions();
        // Cuts the line end: "abc\r\n" has its last kept character at 2, so everything from 3
        // goes. With nothing but blanks the search gives npos, and npos + 1 wraps to 0, which
        // empties the string; the callers' check for an empty tag catches that.
        etag.erase(etag.find_last_not_of(" \r\n") + 1);
        return etag;
    }
};

TEST_F(SipPresence, AWatcherSeesThePublishedStateAndNoteUntilTheAccountGoes) {
    startEngine();
    ASSERT_TRUE(signIn("alice", alicePassword)) << registrar.process.log();
    // Started after the sign-in, because the watcher's MESSAGEs can only be counted once they
    // reach alice's account.
    ASSERT_TRUE(startSipp("presence_watcher.xml", "alice"));
    // the watcher tells by a MESSAGE that it has checked the last NOTIFY; each step changes the state
    ASSERT_TRUE(pump([&] { return messagesSeen() == 1; })) << logs();
    publish("Online");
    ASSERT_TRUE(pump([&] { return messagesSeen() == 2; })) << logs();
    // The ampersand is special in XML, the format of presence documents, so this note arrives
    // unchanged only if it is escaped on the way.
    publish("busy & away");
    ASSERT_TRUE(pump([&] { return messagesSeen() == 3; })) << logs();
    setAccountActive(false);
    // No callbacks are pumped during this wait; the watcher's exit code alone tells whether its
    // scenario ended as written.
    EXPECT_EQ(sippExit(), 0) << logs();
    EXPECT_FALSE(client->seen("serverError"));
}

TEST_F(SipPresence, ABuddysPublishedStateAndNoteReachTheSubscription) {
    startEngine();
    ASSERT_TRUE(signIn("alice", alicePassword)) << registrar.process.log();
    subscribe("bob@talvano.test", true);
    ASSERT_TRUE(pump([&] { return !subscriptionStates("bob@talvano.test").empty(); })) << registrar.process.log();
    EXPECT_EQ(subscriptionStates("bob@talvano.test"), (std::vector<int>{1}));

    // each change once the last one arrived: the server notifies the state it holds when it sends
    ASSERT_TRUE(startSipp("presence_publish.xml", "bob"));
    // Two notes: the offline state from the subscription's start, then the one bob published.
    ASSERT_TRUE(pump([&] { return notes("bob@talvano.test").size() == 2; })) << logs();
    ASSERT_EQ(sippExit(), 0) << logs();
    std::string etag = publishedTag();
    ASSERT_FALSE(etag.empty()) << logs();
    // The second SIPp is a new process and knows nothing of the first one's publication, so the
    // tag that names it is handed over as a variable.
    ASSERT_TRUE(startSipp("presence_republish.xml", "bob", {"-set", "etag", etag}));
    ASSERT_TRUE(pump([&] { return notes("bob@talvano.test").size() == 3; })) << logs();
    EXPECT_EQ(sippExit(), 0) << logs();
    // before bob publishes, the server holds nothing for him: offline
    EXPECT_EQ(notes("bob@talvano.test"),
              (std::vector<std::pair<int, std::string>>{{0, "Offline"}, {1, "busy"}, {0, "Out for lunch"}}));

    subscribe("bob@talvano.test", false);
    ASSERT_TRUE(pump([&] { return subscriptionStates("bob@talvano.test").size() == 2; }));
    EXPECT_EQ(subscriptionStates("bob@talvano.test").back(), 0);
    EXPECT_FALSE(client->seen("serverError"));
}

TEST_F(SipPresence, ABuddyWhoWithdrawsThePublicationIsOffline) {
    startEngine();
    ASSERT_TRUE(signIn("alice", alicePassword)) << registrar.process.log();
    using Notes = std::vector<std::pair<int, std::string>>;
    subscribe("bob@talvano.test", true);
    // The offline note has to be in before bob publishes; otherwise the first notification could
    // already carry "busy" and the counts below would not be met.
    ASSERT_TRUE(pump([&] { return notes("bob@talvano.test").size() == 1; })) << logs();
    ASSERT_TRUE(startSipp("presence_publish.xml", "bob"));
    ASSERT_TRUE(pump([&] { return notes("bob@talvano.test").size() == 2; })) << logs();
    ASSERT_EQ(sippExit(), 0) << logs();
    std::string etag = publishedTag();
    ASSERT_FALSE(etag.empty()) << logs();

    // the server tells the watchers of the withdrawal; the subscription goes on
    ASSERT_TRUE(startSipp("presence_withdraw.xml", "bob", {"-set", "etag", etag}));
    ASSERT_TRUE(pump([&] { return notes("bob@talvano.test").size() == 3; })) << logs();
    EXPECT_EQ(sippExit(), 0) << logs();
    // After the withdrawal the buddy looks just as before the publication: status 0 and the note
    // "Offline", not the last note published.
    EXPECT_EQ(notes("bob@talvano.test"), (Notes{{0, "Offline"}, {1, "busy"}, {0, "Offline"}}));
    EXPECT_EQ(subscriptionStates("bob@talvano.test"), (std::vector<int>{1}));
    EXPECT_FALSE(client->seen("serverError"));
}

TEST_F(SipPresence, NotificationsThatHoldNoPresenceDocumentChangeNothing) {
    // This far end has to be listening before the engine subscribes; without a service,
    // startSipp() returns only once its port is bound.
    ASSERT_TRUE(startSipp("presence_notifier_malformed.xml", ""));
    startEngine();
    ASSERT_TRUE(signIn("alice", alicePassword)) << registrar.process.log();
    subscribe("uas@talvano.test", true);
    ASSERT_TRUE(pump([&] { return notes("uas@talvano.test").size() == 2; }, 20000)) << logs();
    // offline from the subscription's start until the good document
    EXPECT_EQ(notes("uas@talvano.test"),
              (std::vector<std::pair<int, std::string>>{{0, "Offline"}, {1, "back again"}}));
    EXPECT_EQ(subscriptionStates("uas@talvano.test"), (std::vector<int>{1}));
    subscribe("uas@talvano.test", false);
    EXPECT_EQ(sippExit(), 0) << logs();
}

TEST_F(SipPresence, SubscriptionsThatCannotBeHeldEndAtOnce) {
    startEngine();
    ASSERT_TRUE(signIn("alice", alicePassword)) << registrar.process.log();
    struct Case {
        const char* name;
        std::string uri;
        // Whether the refusal also shows as a serverError event: only the address that gets as far
        // as the server has one.
        bool serverError;
    } cases[] = {
        {"refused by the server", "closed@talvano.test", true},
        {"no address", "", false},
        {"not an address", "sip:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        subscribe(c.uri, true);
        ASSERT_TRUE(pump([&] { return !subscriptionStates(c.uri).empty(); })) << registrar.process.log();
        EXPECT_EQ(subscriptionStates(c.uri), (std::vector<int>{0}));
        EXPECT_TRUE(notes(c.uri).empty());
        EXPECT_EQ(client->eventsOf("serverError").size(), c.serverError ? 1u : 0u);
        // Without this the serverError of the first case would still be counted in the next two,
        // which expect none.
        client->clearEvents();
    }
    // an unsubscription of what was never subscribed changes nothing
    subscribe("nobody@talvano.test", false);
    // An unsubscription without effect gives nothing to wait for. This later subscription serves
    // as a marker: once its state has arrived, the callbacks have run past the earlier call, and
    // the list for "nobody" can be checked.
    subscribe("bob@talvano.test", true);
    ASSERT_TRUE(pump([&] { return !subscriptionStates("bob@talvano.test").empty(); }));
    EXPECT_TRUE(subscriptionStates("nobody@talvano.test").empty());
}

} // namespace

} // namespace parlotest
