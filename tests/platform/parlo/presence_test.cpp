/*
 * Exercises buddy subscriptions and text messages through the C ABI. A helper makes the handles,
 * calls the engine and releases them; pumping the client then runs the callbacks, and the tests
 * compare the recorded arguments. The fixture has already registered the account and cleared its
 * events, so index 0 is the first event the test itself caused.
 */
#include "parlo_test_support.h"

using namespace parlotest;
using json = nlohmann::json;

class PresenceTest : public SessionTest {
protected:
    // The handles made here stay the caller's, so they are released once the call has returned.
    void subscribe(const std::string& uri, bool on) {
        auto* account = lib().text("talvano");
        auto* buddy = lib().text(uri);
        lib().parlokit_bindings_PresenceController_subscribeBuddy__String_String_Boolean(
            client->queue, account, buddy, on ? 1 : 0);
        lib().parlokit_std_string_release_handle(account);
        lib().parlokit_std_string_release_handle(buddy);
    }
    // Sends body as a single text/plain part and returns the engine's message id. The map handle
    // has its own release function; the string one does not fit it.
    uint64_t send(const std::string& to, const std::string& body) {
        auto* account = lib().text("talvano");
        auto* dest = lib().text(to);
        auto* content = client->toNative({{"text/plain", body}});
        uint64_t id =
            lib()
                .parlokit_bindings_ConfigurationController_sendTextMessage__String_String_MapOf_String_to_String(
                    client->queue, account, dest, content);
        lib().parlokit_std_string_release_handle(account);
        lib().parlokit_std_string_release_handle(dest);
        lib().parlokit_bindings_MapOf_String_to_String_release_handle(content);
        return id;
    }
};

TEST_F(PresenceTest, ASubscriptionIsConfirmedWithTheBuddysNote) {
    subscribe("carol@demo.example", true);
    // The subscriptionStateChanged read next is not waited for, so it has to be delivered no later
    // than this note.
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("newBuddyNotification"); }));
    EXPECT_EQ(client->eventsOf("subscriptionStateChanged")[0].args,
              json({"talvano", "carol@demo.example", 1}));
    EXPECT_EQ(client->eventsOf("newBuddyNotification")[0].args,
              json({"talvano", "carol@demo.example", 2, "busy"}));

    lib().parlosim_buddy_notification("carol@demo.example", 1, "Online");
    lib().parlosim_server_error("PUBLISH", "489 Bad Event");
    // Both notifications were queued before pumping and only the second is awaited, so the check
    // on the note relies on their being delivered in order.
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("serverError"); }));
    EXPECT_EQ(client->eventsOf("newBuddyNotification").back().args[3], "Online");
    EXPECT_EQ(client->eventsOf("serverError")[0].args, json({"talvano", "PUBLISH", "489 Bad Event"}));

    subscribe("carol@demo.example", false);
    // Waits for a count, because seen() has been true since the first subscription.
    ASSERT_TRUE(client->pumpUntil([&] { return client->eventsOf("subscriptionStateChanged").size() == 2; }));
    EXPECT_EQ(client->eventsOf("subscriptionStateChanged")[1].args[2], 0);

    // unsubscribing a buddy never subscribed reaches the engine and changes nothing
    subscribe("nobody@demo.example", false);
    // No event is expected, so there is nothing to wait for; 200 ms of pumping gives a stray one
    // time to show up.
    client->pumpFor(200);
    EXPECT_EQ(client->eventsOf("subscriptionStateChanged").size(), 2u);
    EXPECT_EQ(lib().journal().back()["op"], "PresenceController.subscribeBuddy");
}

TEST_F(PresenceTest, ChatMessagesAreJournaledAndEchoedByTheDemoFarEnd) {
    const std::string text = "Привет, bob";
    uint64_t first = send("bob@demo.example", text);
    // The scenario sets echo: false for this far end, so of the two messages only the one to bob
    // comes back.
    uint64_t second = send("quiet@demo.example", "no echo here");
    EXPECT_NE(first, second);
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("incomingAccountMessage"); }));
    // Goes on pumping after bob's echo so that a late one from quiet would be counted below.
    client->pumpFor(300);
    auto echoes = client->eventsOf("incomingAccountMessage");
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].args[1], "sip:bob@demo.example");
    EXPECT_EQ(echoes[0].args[3], json({{"text/plain", text}}));

    bool journaled = false;
    for (const auto& e : lib().journal()) {
        // The op is tested first: operator[] on a const JSON object requires the key to exist, and
        // entries of other operations may have no content.
        if (e.value("op", "") == "ConfigurationController.sendTextMessage" &&
            e["args"]["content"]["text/plain"] == text)
            journaled = true;
    }
    EXPECT_TRUE(journaled);
    // Both messages count as sent, echoed or not.
    EXPECT_EQ(lib().state()["presence"]["sentMessages"].size(), 2u);
}

TEST_F(PresenceTest, AnInjectedMessageArrivesWithItsContentType) {
    lib().parlosim_incoming_message("sip:dave@demo.example", "application/file-transfer", "<transfer/>");
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("incomingAccountMessage"); }));
    auto e = client->eventsOf("incomingAccountMessage")[0];
    EXPECT_EQ(e.args[1], "sip:dave@demo.example");
    EXPECT_EQ(e.args[3], json({{"application/file-transfer", "<transfer/>"}}));
}
