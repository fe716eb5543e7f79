// Desktop notifications of the main window on a private session bus of this test program, with
// our own notification server on a connection of its own: what Notify carries, replacement,
// "Open chat" opening the chat window through the real hub, the actions that are ignored, and the
// centre's state when the service is missing or fails.
#include "notification_process.h"

#include "support/fake_notification_server.h"
#include "support/session_bus.h"
#include "talvano/state/authorization_data_provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using notifytest::NotificationProcess;
using notifytest::waitUntil;
using talvano::NotificationCenterState;
using testsupport::FakeNotificationServer;

namespace {

// What the server offers unless a test asks for less. The "body-markup" entry decides whether the
// chat's name is escaped, and the first test compares the whole list, order included.
const QStringList fullCapabilities{QStringLiteral("actions"), QStringLiteral("body"),
                                   QStringLiteral("body-markup"), QStringLiteral("sound")};

// One bus serves the whole suite, while each test makes its own server and its own process. Tests
// therefore share the bus address but not the notifications or the unread counts.
class Notifications : public ::testing::Test {
protected:
    // A failed start is only noted here. SetUp then reports the reason in each test, before a test
    // can use a bus that is not running.
    static void SetUpTestSuite() {
        bus = new testsupport::SessionBus;
        QString why;
        if (!bus->start(&why)) {
            failure = why;
        }
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(failure.isEmpty()) << failure.toStdString(); }

    // Call this before creating the NotificationProcess: a process that finds nobody owning the
    // service name starts as notSupported. The caller owns the server and must keep it for as long
    // as signals are needed. Readiness is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::unique_ptr<FakeNotificationServer> server(QStringList capabilities = fullCapabilities,
                                                   bool failCapabilities = false) {
        auto fake = std::make_unique<FakeNotificationServer>(bus->address(), std::move(capabilities),
                                                             failCapabilities);
        EXPECT_TRUE(fake->ready());
        return fake;
    }

    static inline testsupport::SessionBus* bus = nullptr;
    static inline QString failure;
};

TEST_F(Notifications, AnUnreadMessageNotifiesWithTheChatsTextsAndTheOpenChatAction) {
    auto fake = server();
    NotificationProcess p;
    ASSERT_EQ(p.state(), NotificationCenterState::active);
    EXPECT_EQ(p.centre().capabilities(), fullCapabilities);

    p.annWrites(QStringLiteral("m1"), QStringLiteral("hello"));
    // The call arrives over the bus some time after the message is written, so the test polls. It
    // must stop here on failure, since front() needs an element.
    ASSERT_TRUE(waitUntil([&] { return fake->notified().size() == 1; }));
    const auto& sent = fake->notified().front();
    const auto& texts = p.texts();
    // The D-Bus types as they arrived, among them an unsigned number for the replaced id, a list
    // of strings for the actions and a map of variants for the hints.
    EXPECT_EQ(sent.signature, QStringLiteral("susssasa{sv}i"));
    EXPECT_EQ(sent.appName, texts.talvano());
    // Zero replaces nothing and asks the server for a new notification.
    EXPECT_EQ(sent.replacesId, 0U);
    EXPECT_EQ(sent.summary, texts.unreadMessages());
    // The server reads markup: the name is escaped, so it shows as written.
    EXPECT_EQ(sent.body, texts.youHaveUnreadcountMessagesFromChatWithName(
                             1, QStringLiteral("Ann &lt;b&gt;Lee&lt;/b&gt; &amp; Co")));
    // The body's own action ("default") opens the chat as the button does.
    EXPECT_EQ(sent.actions, (QStringList{QStringLiteral("default"), texts.openChat(),
                                         QStringLiteral("openChat"), texts.openChat()}));
    // The type is checked apart from the value: toInt() would also accept an ordinary integer,
    // while the urgency has to travel as a single byte.
    EXPECT_EQ(sent.hints.value(QStringLiteral("urgency")).metaType().id(), QMetaType::UChar);
    EXPECT_EQ(sent.hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(sent.hints.value(QStringLiteral("category")).toString(), QStringLiteral("im.received"));
    EXPECT_EQ(sent.hints.value(QStringLiteral("sound-name")).toString(),
              QStringLiteral("message-new-instant"));
    // Three integers, a flag, two more integers and an array of bytes: the picture travels as raw
    // pixels with their layout.
    EXPECT_EQ(sent.imageDataSignature, QStringLiteral("(iiibiiay)"));
    // In milliseconds, so 25 seconds.
    EXPECT_EQ(sent.expireTimeout, 25000);

    // Keyed by chat id. The id inside is the centre's own number, which starts at 0 and is not the
    // id given by the server.
    const auto shown = p.shown();
    ASSERT_EQ(shown.count(QStringLiteral("42")), 1U);
    EXPECT_EQ(shown.at(QStringLiteral("42")).id, 0);
    EXPECT_EQ(shown.at(QStringLiteral("42")).unreadChatMessageCount, 1);
    EXPECT_EQ(shown.at(QStringLiteral("42")).contact.id, 42);
}

TEST_F(Notifications, TheBodyIsPlainTextWhateverTheServerReads) {
    struct Case {
        QStringList capabilities;
        QString shownName;
    };
    // The same name twice. A server with "body-markup" turns &lt; back into a bracket. One without
    // it would show the escape itself, so it gets the name as it is.
    const Case cases[] = {
        {fullCapabilities, QStringLiteral("Ann &lt;b&gt;Lee&lt;/b&gt; &amp; Co")},
        {QStringList{QStringLiteral("actions"), QStringLiteral("body")},
         QStringLiteral("Ann <b>Lee</b> & Co")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.join(QStringLiteral(",")).toStdString());
        // Made before the process and therefore destroyed after it, so the process has its server
        // for its whole life.
        auto fake = server(c.capabilities);
        NotificationProcess p;
        p.annWrites(QStringLiteral("m1"), QStringLiteral("hello"));
        ASSERT_TRUE(waitUntil([&] { return fake->notified().size() == 1; }));
        EXPECT_EQ(fake->notified().front().body,
                  p.texts().youHaveUnreadcountMessagesFromChatWithName(1, c.shownName));
    }
}

TEST_F(Notifications, AFurtherMessageReplacesTheChatsNotification) {
    auto fake = server();
    NotificationProcess p;
    p.annWrites(QStringLiteral("m1"), QStringLiteral("one"));
    // The wait makes sure that the server has given the first notification an id, which the next
    // two must name.
    ASSERT_TRUE(waitUntil([&] { return fake->notified().size() == 1; }));
    // Two messages in quick succession, with no wait between them: both must still replace the
    // first one.
    p.annWrites(QStringLiteral("m2"), QStringLiteral("two"));
    p.annWrites(QStringLiteral("m3"), QStringLiteral("three"));
    ASSERT_TRUE(waitUntil([&] { return fake->notified().size() == 3; }));
    const uint first = fake->notified()[0].id;
    // Each one takes the place of the one before on the desktop; none is left behind.
    EXPECT_EQ(fake->notified()[1].replacesId, first);
    EXPECT_EQ(fake->notified()[2].replacesId, first);
    EXPECT_EQ(fake->notified()[2].body, p.texts().youHaveUnreadcountMessagesFromChatWithName(
                                            3, QStringLiteral("Ann &lt;b&gt;Lee&lt;/b&gt; &amp; Co")));
    // Replacing happens through the id in the new call alone. Nothing is closed on the way, so the
    // notification does not vanish and come back.
    EXPECT_TRUE(fake->closed().empty());
    // The three messages took the numbers 0, 1 and 2, and the counter stands at the next free one,
    // 3.
    EXPECT_EQ(p.shown().at(QStringLiteral("42")).id, 2);
    EXPECT_EQ(p.centre().counter(), 3);

    // Once the server has closed it, the next one is a new notification.
    fake->emitNotificationClosed(first, 1);
    // The centre shows no change that could be polled here, so a short pause lets the signal
    // arrive before the next message.
    QTest::qWait(100);
    p.annWrites(QStringLiteral("m4"), QStringLiteral("four"));
    ASSERT_TRUE(waitUntil([&] { return fake->notified().size() == 4; }));
    EXPECT_EQ(fake->notified()[3].replacesId, 0U);
}

TEST_F(Notifications, OpenChatOpensTheChatWindowAndOtherSignalsAreIgnored) {
    auto fake = server();
    NotificationProcess p;
    p.annWrites(QStringLiteral("m1"), QStringLiteral("hello"));
    ASSERT_TRUE(waitUntil([&] { return fake->notified().size() == 1; }));
    const uint id = fake->notified().front().id;

    // One signal that must do nothing: the connection it comes from, the notification it names and
    // the action it carries.
    struct Ignored {
        const char* why;
        bool fromServer;
        uint id;
        QString key;
    };
    // Each row is wrong in one respect only. The first has the right id and the right action but
    // the wrong sender. The second names an id that the server never gave out. The last two are
    // real action names that belong to calls, not to chats.
    const Ignored ignored[] = {
        {"from a connection that does not own the name", false, id, QStringLiteral("openChat")},
        {"a notification this window never sent", true, id + 100, QStringLiteral("openChat")},
        {"a call action on a chat's notification", true, id, QStringLiteral("answerCall")},
        {"a hang-up on a chat's notification", true, id, QStringLiteral("terminateCall")},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.why);
        if (c.fromServer) {
            fake->emitActionInvoked(c.id, c.key);
        } else {
            fake->emitActionInvokedFromAnotherConnection(c.id, c.key);
        }
        // Nothing is expected to happen, so there is nothing to poll for. A fixed wait gives a
        // wrong reaction time to show.
        QTest::qWait(200);
        EXPECT_EQ(p.instances.size(), 1U);
        EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 1);
    }

    // The same id as in the ignored signals still works: they did not use up the notification.
    fake->emitActionInvoked(id, QStringLiteral("openChat"));
    ASSERT_TRUE(waitUntil([&] { return p.openChatPage() != nullptr; }));
    talvano::ChatPage* page = p.openChatPage();
    EXPECT_EQ(page->window()->windowTitle(), p.texts().chatWithName(notifytest::ann().displayName));
    // The chat is read: its notification leaves the desktop.
    ASSERT_TRUE(waitUntil([&] { return fake->closed().size() == 1; }));
    EXPECT_EQ(fake->closed().front(), id);
    EXPECT_TRUE(p.shown().empty());
    // The message came before the window existed, so opening must hand over what the chat already
    // holds.
    ASSERT_EQ(page->messages().size(), 1U);
    EXPECT_EQ(talvano::chatMessageFields(page->messages().front()).messageForUI.text,
              QStringLiteral("hello"));
    EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 0);

    // While the chat is open, what Ann writes goes to its window and raises no notification.
    p.annWrites(QStringLiteral("m2"), QStringLiteral("more"));
    ASSERT_TRUE(waitUntil([&] { return page->messages().size() == 2U; }));
    // The message has reached the page, but a notification sent by mistake could still be on its
    // way, so the count is checked a little later.
    QTest::qWait(100);
    EXPECT_EQ(fake->notified().size(), 1U);
}

TEST_F(Notifications, AClickOnTheBodyOpensTheChatAndANotificationGoesOnceItsChatIsRead) {
    // WHEN the chat's count drops to 0 some way (opened from the body, or cleared) THEN its
    // notification is closed on the desktop.
    struct Case {
        const char* how;
        std::function<void(NotificationProcess&, FakeNotificationServer&, uint)> read;
    };
    // The first way starts on the desktop and comes in as a signal. The second happens inside the
    // program, so the closing cannot depend on an action having been invoked.
    const Case cases[] = {
        {"a click on the body",
         [](NotificationProcess& p, FakeNotificationServer& fake, uint id) {
             fake.emitActionInvoked(id, QStringLiteral("default"));
             // A failed assertion leaves only this lambda. The test itself goes on and may then
             // report the later checks as well.
             ASSERT_TRUE(waitUntil([&] { return p.openChatPage() != nullptr; }));
         }},
        {"the chat cleared", [](NotificationProcess& p, FakeNotificationServer&,
                                uint) { p.chats().chat(QStringLiteral("42")).clearHistory(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto fake = server();
        NotificationProcess p;
        p.annWrites(QStringLiteral("m1"), QStringLiteral("hello"));
        ASSERT_TRUE(waitUntil([&] { return fake->notified().size() == 1; }));
        const uint id = fake->notified().front().id;
        c.read(p, *fake, id);
        // The program must ask the server to close the notification. Forgetting it inside the
        // centre would leave it on the desktop.
        ASSERT_TRUE(waitUntil([&] { return fake->closed().size() == 1; }));
        EXPECT_EQ(fake->closed().front(), id);
        EXPECT_TRUE(p.shown().empty());
        EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 0);
    }
}

TEST_F(Notifications, AMissingOrFailingServiceSetsTheCentresState) {
    struct Case {
        const char* why;
        enum { none, server, failingServer } kind;
        std::optional<QByteArray>
            busAddress; // the variable as the process sees it at start; unset when empty
        bool unsetAddress = false;
        NotificationCenterState expected;
    };
    // Only a working bus without an owner of the name counts as notSupported; the other rows end
    // in error. The three rows about the bus address keep a working server, so its absence cannot
    // be the cause.
    const Case cases[] = {
        {"nobody owns the name", Case::none, std::nullopt, false, NotificationCenterState::notSupported},
        {"the server answers an error", Case::failingServer, std::nullopt, false,
         NotificationCenterState::error},
        {"the bus is switched off", Case::server, QByteArray("disabled:"), false,
         NotificationCenterState::error},
        {"there is no bus address", Case::server, std::nullopt, true, NotificationCenterState::error},
        {"the bus address is empty", Case::server, QByteArray(), false, NotificationCenterState::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::unique_ptr<FakeNotificationServer> fake;
        // Without a server the pointer stays null, which the check on received notifications
        // further down allows for.
        if (c.kind != Case::none) {
            fake = server(fullCapabilities, c.kind == Case::failingServer);
        }
        // The address is kept so that it can be put back. Unsetting comes first; otherwise a given
        // value, even an empty one, replaces the variable, and nullopt leaves it alone.
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        if (c.unsetAddress) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else if (c.busAddress) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", *c.busAddress);
        }
        {
            // The altered address has to be in place only while the process starts. It is restored
            // right after, so the rest of the round runs in the usual environment. The inner block
            // ends the process before the next round begins.
            NotificationProcess p;
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
            EXPECT_EQ(p.state(), c.expected);
            // Unread counts go on as usual; nothing is shown.
            p.annWrites(QStringLiteral("m1"), QStringLiteral("hello"));
            // The unread count could be polled, but the absence of a notification needs a fixed
            // wait.
            QTest::qWait(150);
            EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 1);
            EXPECT_TRUE(p.shown().empty());
            if (fake) {
                EXPECT_TRUE(fake->notified().empty());
            }
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
}

TEST_F(Notifications, SwitchedOffInTheSettingsTheCentreIsPausedAndShowsNothing) {
    auto fake = server();
    // Switches the setting off through the function given to the process, in that process's own
    // container, so other tests are not affected.
    NotificationProcess p([](platform::ProviderContainer& c) {
        c.read(talvano::settingsProvider)->setSystemNotifications(false);
    });
    // The server is there with all its capabilities, and without the setting the same start gives
    // active. The state therefore comes from the setting alone.
    EXPECT_EQ(p.state(), NotificationCenterState::paused);
    p.annWrites(QStringLiteral("m1"), QStringLiteral("hello"));
    QTest::qWait(150);
    EXPECT_TRUE(fake->notified().empty());
    EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 1);
}

TEST_F(Notifications, ASignInOrSignOutTakesThePreviousUsersNotificationsAway) {
    auto fake = server();
    NotificationProcess p;
    p.annWrites(QStringLiteral("m1"), QStringLiteral("hello"));
    ASSERT_TRUE(waitUntil([&] { return fake->notified().size() == 1; }));
    const uint id = fake->notified().front().id;

    // A different user signs in without a sign-out first, so the change of session alone must
    // clear what is shown.
    auto session = std::make_shared<talvano::AuthorizationData>();
    session->userName = QStringLiteral("next");
    p.container().notifier(talvano::authorizationDataProvider).setState(session);
    ASSERT_TRUE(waitUntil([&] { return fake->closed().size() == 1; }));
    EXPECT_EQ(fake->closed().front(), id);
    EXPECT_TRUE(p.shown().empty());
    // What was shown for the user before opens nothing for this one.
    fake->emitActionInvoked(id, QStringLiteral("openChat"));
    // The server can still send a click on the old id. The wait gives a window opened by mistake
    // time to appear as a second instance.
    QTest::qWait(200);
    EXPECT_EQ(p.instances.size(), 1U);
    // A null session is the signed-out state. The events it causes are handled here, while the
    // process still exists.
    p.container().notifier(talvano::authorizationDataProvider).setState(nullptr);
    testsupport::drainEvents();
}

TEST_F(Notifications, OnlyADomainUsersChatIsNotified) {
    auto fake = server();
    NotificationProcess p;
    // Chat 77 gets its message directly, not through annWrites. It becomes unread like other
    // chats, so only the notification is held back.
    testsupport::runTask(
        p.chats().newChatMessage(QStringLiteral("77"), testsupport::remoteText("x", "who?")));
    QTest::qWait(150);
    EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("77")), 1);
    EXPECT_TRUE(fake->notified().empty());
    EXPECT_TRUE(p.shown().empty());
    // The counter has not moved: a chat that is passed over does not use up a number.
    EXPECT_EQ(p.centre().counter(), 0);
}

} // namespace
