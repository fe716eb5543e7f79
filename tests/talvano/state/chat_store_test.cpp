// The chat store of the main window over a real store, a real hub and the engine stand-in:
// numbering, one transaction per change, unread counts, the chat windows' calls, the SIP text
// transport, and the store of each signed-in account.
#include "chat_store_fixture.h"

#include "platform/store/store_error.h"
#include "platform/windows/window_call_error.h"

#include <set>

namespace {

using chattest::ChatStoreTest;
using chattest::localText;
using chattest::remoteText;
using talvano::ChatMessage;
using talvano::chatMessageFields;

// Collects the message numbers in the order of the history, which is newest first. Comparing the
// whole vector catches a gap, a duplicate and a wrong order at once: five messages in a row must
// give 5, 4, 3, 2, 1.
std::vector<std::int64_t> seqsOf(const talvano::ChatState& chat) {
    std::vector<std::int64_t> out;
    for (const auto& message : chat.messageHistory)
        out.push_back(chatMessageFields(message).messageSeq);
    return out;
}

// Unpacks the stored unread list into pairs that can be compared directly, keeping the stored
// order. A value that is not a list gives an empty result, so an empty answer does not tell a
// missing list from an empty one.
std::vector<std::pair<QString, std::int64_t>> unreadList(const platform::StoreValue& value) {
    std::vector<std::pair<QString, std::int64_t>> out;
    if (value.kind() != platform::StoreValue::Kind::list)
        return out;
    for (const auto& entry : value.toList())
        out.emplace_back(entry.toRecord<talvano::UnreadChat>().id,
                         entry.toRecord<talvano::UnreadChat>().unreadMessageCount);
    return out;
}

TEST_F(ChatStoreTest, NumbersPositionsAndRestarts) {
    makeChatContainer();
    signIn();
    // WHEN a new chat is first read THEN its record is stored under chat id + "-" + full id.
    (void)chats().chat(QStringLiteral("42"));
    // Reading the chat is enough to write its record: no message has been stored yet, and the
    // lookup by the joined key must already find a ChatState.
    ASSERT_NE(boxes.chats->get(QStringLiteral("42-100@demo.example")).as<talvano::ChatState>(), nullptr);

    EXPECT_EQ(store(QStringLiteral("42"), remoteText(QStringLiteral("a"), QStringLiteral("1"), 1000)), 1);
    auto& chat = chats().chat(QStringLiteral("42"));
    // A position is an index into the newest-first history, while a number stays with its message.
    // Number 1 is at 0 as long as it is alone and at 4 once numbers 2 to 5 are in front of it.
    EXPECT_EQ(chat.getRealPosition(1), 0U);
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(store(QStringLiteral("42"), remoteText(QString::number(i), QString::number(i), 1000 + i)),
                  i);
    EXPECT_EQ(chat.getRealPosition(1), 4U);
    EXPECT_EQ(chat.getRealPosition(5), 0U);
    EXPECT_EQ(seqsOf(chat.state()), (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(boxes.messages->length(), 5);
    std::vector<platform::StoreKey> oldKeys = boxes.messages->keys();

    // Numbering continues after a restart.
    restartSignedIn();
    // Looked up again after the restart instead of using `chat` from the run before. The state now
    // comes from the store, and the oldest message, at the back, must have kept its text as well
    // as its number.
    auto& again = chats().chat(QStringLiteral("42"));
    EXPECT_EQ(seqsOf(again.state()), (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(chatMessageFields(again.state().messageHistory.back()).messageForUI.text, QStringLiteral("1"));
    EXPECT_EQ(store(QStringLiteral("42"), remoteText(QStringLiteral("6"), QStringLiteral("6"), 2000)), 6);

    // Clearing deletes the messages with the record in one change; numbering starts at 1 and
    // no key is handed out twice.
    again.clearHistory();
    EXPECT_TRUE(again.state().messageHistory.empty());
    EXPECT_EQ(boxes.messages->length(), 0);
    EXPECT_EQ(store(QStringLiteral("42"), remoteText(QStringLiteral("7"), QStringLiteral("7"), 3000)), 1);
    ASSERT_EQ(boxes.messages->length(), 1);
    // Numbers and box keys run separately: the number starts again at 1 after clearing, but the
    // new message's key must still be above each of the five old ones. The length check before the
    // loop makes front() valid.
    for (const auto& key : oldKeys)
        EXPECT_LT(key.integer(), boxes.messages->keys().front().integer());
    restartSignedIn();
    EXPECT_EQ(seqsOf(chats().chat(QStringLiteral("42")).state()), (std::vector<std::int64_t>{1}));
}

TEST_F(ChatStoreTest, UnreadCountsLandWithTheMessageAndTheResetIsSaved) {
    makeChatContainer();
    signIn();
    std::vector<talvano::UnreadChat> events;
    auto listening =
        chats().unreadChanges().listen([&](const talvano::UnreadChat& e) { events.push_back(e); });
    store(QStringLiteral("42"), remoteText(QStringLiteral("a"), QStringLiteral("hi")));
    store(QStringLiteral("42"), remoteText(QStringLiteral("b"), QStringLiteral("there")));
    store(QStringLiteral("43"), remoteText(QStringLiteral("c"), QStringLiteral("yo")));
    testsupport::drainEvents();
    EXPECT_EQ(chats().state().unreadMessagesCount(), 3);
    EXPECT_EQ(chats().unreadMessageCount(QStringLiteral("42")), 2);
    EXPECT_EQ(unreadList(storedUnread()),
              (std::vector<std::pair<QString, std::int64_t>>{{"42", 2}, {"43", 1}}));
    // Each entry carries the chat's running count at that moment, not the size of the step: the
    // second message of chat 42 gives 2. The total of 3 above is 2 for chat 42 plus 1 for chat 43.
    EXPECT_EQ(notified, (std::vector<std::pair<QString, std::int64_t>>{{"42", 1}, {"42", 2}, {"43", 1}}));
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[1], (talvano::UnreadChat{QStringLiteral("42"), 2}));

    // The counts come back after a restart.
    restartSignedIn();
    EXPECT_EQ(chats().state().unreadMessagesCount(), 3);
    EXPECT_EQ(chats().chat(QStringLiteral("42")).state().unreadMessageCount, 2);

    // Opening the chat resets its count, stores the reset and tells the stream (count 0).
    events.clear();
    notified.clear();
    // Listening starts again on the chats of the new run, and both lists are emptied first, so
    // what they hold below was caused by showChat alone.
    listening = chats().unreadChanges().listen([&](const talvano::UnreadChat& e) { events.push_back(e); });
    testsupport::runTask(chats().showChat(directory->users[0]));
    testsupport::drainEvents();
    EXPECT_EQ(chats().unreadMessageCount(QStringLiteral("42")), 0);
    // A chat whose count falls to zero drops out of the stored list instead of staying there with
    // 0. The stream does report the 0, so its listeners learn of the reset.
    EXPECT_EQ(unreadList(storedUnread()), (std::vector<std::pair<QString, std::int64_t>>{{"43", 1}}));
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0], (talvano::UnreadChat{QStringLiteral("42"), 0}));
    EXPECT_TRUE(notified.empty());
    restartSignedIn();
    EXPECT_EQ(chats().state().unreadMessagesCount(), 1);
    EXPECT_EQ(chats().chat(QStringLiteral("42")).state().unreadMessageCount, 0);
}

TEST_F(ChatStoreTest, AMessageThatCannotBeStoredChangesNothing) {
    makeChatContainer();
    signIn();
    store(QStringLiteral("42"), remoteText(QStringLiteral("a"), QStringLiteral("hi")));
    fixture.store->close(); // every later write fails
    // The store has to fail before the state in memory moves. If the history or the count were
    // changed ahead of the write, both would be 2 here, and the message would be gone after a
    // restart.
    EXPECT_THROW(store(QStringLiteral("42"), remoteText(QStringLiteral("b"), QStringLiteral("lost"))),
                 platform::StoreError);
    EXPECT_EQ(chats().chat(QStringLiteral("42")).state().messageHistory.size(), 1U);
    EXPECT_EQ(chats().unreadMessageCount(QStringLiteral("42")), 1);
}

TEST_F(ChatStoreTest, OpenWindowGetsThePushAndItsCalls) {
    makeChatContainer();
    signIn();
    store(QStringLiteral("42"), remoteText(QStringLiteral("a"), QStringLiteral("before")));
    testsupport::runTask(chats().showChat(directory->users[0]));
    testsupport::drainEvents();
    ASSERT_EQ(windows->starts.size(), 1U);
    const platform::WindowId window = windows->starts[0].first;
    // The window starts from the chat's state, with its history.
    const auto request = platform::parseJson(windows->starts[0].second);
    EXPECT_EQ(request["windowType"], "chat");
    EXPECT_EQ(request["arg"]["id"], "42");
    EXPECT_EQ(request["arg"]["messageHistory"].size(), 1U);
    ASSERT_NE(hub->window(window), nullptr);
    EXPECT_TRUE(hub->window(window)->isVisible());
    EXPECT_EQ(hub->window(window)->windowTitle(), QStringLiteral("Chat with Ann"));

    // WHEN a message comes while the window is open THEN it is pushed there and not counted.
    store(QStringLiteral("42"), remoteText(QStringLiteral("b"), QStringLiteral("pushed")));
    testsupport::drainEvents();
    // A recorded push is the method name, a colon and the argument in one text, so the JSON starts
    // right after the prefix. The pushed copy already carries number 2, as "before" took 1, which
    // shows that it was numbered before it went out.
    ASSERT_EQ(windows->pushes.size(), 1U);
    EXPECT_EQ(windows->pushes[0].first, window);
    EXPECT_TRUE(windows->pushes[0].second.startsWith(QStringLiteral("chatMessageRequest:")));
    const auto pushed = talvano::chatMessageFromJson(
        platform::parseJson(windows->pushes[0].second.mid(QStringLiteral("chatMessageRequest:").size())));
    EXPECT_EQ(chatMessageFields(pushed).messageSeq, 2);
    EXPECT_EQ(chatMessageFields(pushed).messageForUI.text, QStringLiteral("pushed"));
    EXPECT_EQ(chats().unreadMessageCount(QStringLiteral("42")), 0);

    // The window's calls: a message is numbered, stored and sent; read marks and deletion stored.
    const QString json = platform::dumpJsonText(
        talvano::chatMessageToJson(localText(QStringLiteral("c"), QStringLiteral("mine"))));
    // No engine runs here: the message is numbered and stored, and the window learns it was not sent.
    EXPECT_THROW(callFrom(window, QStringLiteral("chatMessageRequest"), json), platform::WindowCallError);
    // The newest message is at the front, so this is the one the window just sent. A failed send
    // must not take it out again: the error reaches the window as an exception and stays on the
    // message as its status.
    EXPECT_EQ(chats().chat(QStringLiteral("42")).state().messageHistory.front(),
              talvano::ChatMessage(localText(QStringLiteral("c"), QStringLiteral("mine"))));
    EXPECT_EQ(chatMessageFields(chats().chat(QStringLiteral("42")).state().messageHistory.front())
                  .messageForUI.status,
              QStringLiteral("error"));
    EXPECT_EQ(callFrom(window, QStringLiteral("chatMessageUpdateLastReadMessage"), QStringLiteral("b")),
              std::nullopt);
    // A chat method the store does not know gets an empty reply and no error, unlike a known
    // method whose argument cannot be read, which fails the call.
    EXPECT_EQ(callFrom(window, QStringLiteral("chatSomethingElse")), std::nullopt);
    EXPECT_THROW(
        callFrom(window, QStringLiteral("chatMessageRequest"), QStringLiteral("{\"runtimeType\":\"x\"}")),
        platform::WindowCallError);
    EXPECT_EQ(chats().chat(QStringLiteral("42")).state().messageHistory.size(), 3U);
    restartSignedIn();
    const auto& chat = chats().chat(QStringLiteral("42")).state();
    EXPECT_EQ(chat.lastReadMessage, QStringLiteral("b"));
    EXPECT_EQ(seqsOf(chat), (std::vector<std::int64_t>{3, 2, 1}));
}

TEST_F(ChatStoreTest, CallsFromAWindowWithoutAChatAreRefused) {
    makeChatContainer();
    signIn();
    store(QStringLiteral("42"), remoteText(QStringLiteral("a"), QStringLiteral("hi")));
    const platform::WindowId stranger = hub->createWindow(QStringLiteral("{}"));
    testsupport::drainEvents();
    const QString json = platform::dumpJsonText(
        talvano::chatMessageToJson(localText(QStringLiteral("c"), QStringLiteral("x"))));
    EXPECT_EQ(callFrom(stranger, QStringLiteral("chatMessageRequest"), json), std::nullopt);
    EXPECT_EQ(callFrom(stranger, QStringLiteral("chatDelete"), QStringLiteral("42")), std::nullopt);
    // An empty reply is also what a successful chatDelete gives, so the replies alone prove
    // little. The history does: still 1 message means that the request added none and that naming
    // chat 42 in the argument did not let an unrelated window clear it.
    EXPECT_EQ(chats().chat(QStringLiteral("42")).state().messageHistory.size(), 1U);
}

TEST_F(ChatStoreTest, ClearingFromTheWindowIsOneStoredChange) {
    makeChatContainer();
    signIn();
    for (int i = 0; i < 3; ++i)
        store(QStringLiteral("42"), remoteText(QString::number(i), QStringLiteral("x")));
    testsupport::runTask(chats().showChat(directory->users[0]));
    testsupport::drainEvents();
    const platform::WindowId window = windows->starts.at(0).first;
    EXPECT_EQ(callFrom(window, QStringLiteral("chatDelete"), QStringLiteral("42")), std::nullopt);
    EXPECT_EQ(boxes.messages->length(), 0);
    // The restart checks the stored record and not only the state in memory: neither the history
    // nor the last-read mark may return.
    restartSignedIn();
    EXPECT_TRUE(chats().chat(QStringLiteral("42")).state().messageHistory.empty());
    EXPECT_FALSE(chats().chat(QStringLiteral("42")).state().lastReadMessage);
}

TEST_F(ChatStoreTest, SendsThroughTheEngineAndTakesTextsOnlyFromKnownUsers) {
    userSettings = pbxrest::User{};
    makeChatContainer();
    signIn();
    (void)testsupport::runTask(container->future(talvano::userSettingsProvider));
    startRegistered();
    (void)app();

    // From Ann (a domain user at the domain's host): stored and counted.
    command(
        {{"cmd", "incomingMessage"}, {"from", "sip:201@demo.example"}, {"body", {{"text/plain", "ping"}}}});
    ASSERT_TRUE(advanceUntil([&] { return chats().unreadMessageCount(QStringLiteral("42")) == 1; }));
    const auto& history = chats().chat(QStringLiteral("42")).state().messageHistory;
    ASSERT_EQ(history.size(), 1U);
    EXPECT_EQ(chatMessageFields(history[0]).messageForUI.text, QStringLiteral("ping"));
    EXPECT_EQ(chatMessageFields(history[0]).messageForUI.authorId, QStringLiteral("42"));
    EXPECT_EQ(chatMessageFields(history[0]).messageType, talvano::MessageType::remote);
    // From a stranger, or Ann's login at another host: dropped.
    command(
        {{"cmd", "incomingMessage"}, {"from", "sip:999@demo.example"}, {"body", {{"text/plain", "spam"}}}});
    command(
        {{"cmd", "incomingMessage"}, {"from", "sip:201@evil.example"}, {"body", {{"text/plain", "fake"}}}});
    // Bob's message is the marker for the two before it, which leave no trace to wait for. Once it
    // is counted, the earlier ones have had their turn, and the total of 2, one each for Ann and
    // Bob, shows that they were dropped.
    command(
        {{"cmd", "incomingMessage"}, {"from", "sip:202@demo.example"}, {"body", {{"text/plain", "bob"}}}});
    ASSERT_TRUE(advanceUntil([&] { return chats().unreadMessageCount(QStringLiteral("43")) == 1; }));
    EXPECT_EQ(chats().state().unreadMessagesCount(), 2);
    EXPECT_EQ(chats().chat(QStringLiteral("42")).state().messageHistory.size(), 1U);

    // Sent from the chat window: account "talvano", login@domain, {"text/plain": text}.
    testsupport::runTask(chats().showChat(directory->users[0]));
    testsupport::runTask(chats().showChat(directory->users[0])); // the same login once
    testsupport::drainEvents();
    EXPECT_EQ(chats().chat(QStringLiteral("42")).targets(), (std::set<QString>{QStringLiteral("201")}));
    const platform::WindowId window = windows->starts.at(0).first;
    const QString json = platform::dumpJsonText(
        talvano::chatMessageToJson(localText(QStringLiteral("m"), QStringLiteral("Hello, Ann"))));
    // The reply is the number given to the message, as text: "ping" took 1, so this one is 2.
    EXPECT_EQ(callFrom(window, QStringLiteral("chatMessageRequest"), json), QStringLiteral("2"));
    const auto sent = entriesOf("ConfigurationController.sendTextMessage");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0]["args"]["accountId"], "talvano");
    EXPECT_EQ(sent[0]["args"]["to"], "201@demo.example");
    EXPECT_EQ(sent[0]["args"]["content"], nlohmann::json({{"text/plain", "Hello, Ann"}}));
}

TEST_F(ChatStoreTest, EachAccountSeesOnlyItsOwnChats) {
    makeChatContainer();
    signIn();
    store(QStringLiteral("42"), remoteText(QStringLiteral("a"), QStringLiteral("for 100")));
    EXPECT_EQ(chats().state().unreadMessagesCount(), 1);
    // No count can be -1, so the 1 checked below proves that fireImmediately called the listener
    // with the current value.
    int badge = -1;
    auto watching = container->listen(
        talvano::chatsProvider, [](const talvano::ChatStorageState& s) { return s.unreadMessagesCount(); },
        [&](std::int64_t, std::int64_t count) { badge = static_cast<int>(count); },
        {.fireImmediately = true});
    EXPECT_EQ(badge, 1);

    // Signed out, then in as another user: none of the first user's chats or counts.
    signIn(nullptr);
    // The subscription stays on the container through each change of account, so the badge has to
    // fall to 0 without listening again when the user signs out.
    EXPECT_EQ(badge, 0);
    signIn(apptest::session(QStringLiteral("200")));
    EXPECT_EQ(badge, 0);
    EXPECT_EQ(chats().state().unreadMessagesCount(), 0);
    // Both accounts use chat id 42 here. The full id in the record key keeps them apart, so user
    // 200 starts with an empty history although user 100 has a message in that chat.
    EXPECT_TRUE(chats().chat(QStringLiteral("42")).state().messageHistory.empty());
    store(QStringLiteral("42"), remoteText(QStringLiteral("b"), QStringLiteral("for 200")));
    EXPECT_EQ(badge, 1);
    EXPECT_EQ(unreadList(storedUnread(QStringLiteral("200@demo.example"))),
              (std::vector<std::pair<QString, std::int64_t>>{{"42", 1}}));

    // And the first user finds theirs again.
    signIn();
    EXPECT_EQ(badge, 1);
    const auto& history = chats().chat(QStringLiteral("42")).state().messageHistory;
    ASSERT_EQ(history.size(), 1U);
    EXPECT_EQ(chatMessageFields(history[0]).messageForUI.text, QStringLiteral("for 100"));
}

} // namespace
