/*
 * Calls the main window's service from a sub-window through a real hub and checks the replies. A
 * call goes from the hub to the handler that app() installs, which passes it by method name to the
 * chat store or the file transfers, or answers contact and download-folder requests. The chat
 * store and the transfers record their calls, so the tests can compare both the reply and who was
 * asked. The hub and the window link must exist before the container is built, and the container's
 * end also ends the service.
 */
#include "app_state_fixture.h"

#include "platform/windows/window_call_error.h"

#include <QWidget>

namespace {

using apptest::AppStateTest;

class NoInstance final : public platform::WindowInstance {};

// The main window's service behind a real hub, called from a sub-window.
class MainWindowServiceTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        hub =
            std::make_unique<platform::WindowHub>([](platform::WindowHub&, platform::WindowId, QStringList) {
                return std::make_unique<NoInstance>();
            });
        hub->startMain({});
        chatWindow = hub->createWindow(QStringLiteral("{}"));
        testsupport::drainEvents();
        services.windowLink = platform::WindowLink(*hub, platform::mainWindowId);
        directory->users = {apptest::domainUser(42, QStringLiteral("Ann"), QStringLiteral("demo.example"),
                                                QStringLiteral("201"))};
        makeContainer();
        (void)app(); // installs the service
    }
    void TearDown() override {
        AppStateTest::TearDown();
        // Released after the base class has torn down, because the window link in services refers
        // to this hub.
        hub.reset();
    }
    // Runs the call to its end and returns the reply; a failed call arrives as a WindowCallError.
    // Leaving out the argument sends none, which differs from sending an empty text.
    std::optional<QString> call(const QString& method, std::optional<QString> argument = std::nullopt) {
        return testsupport::runTask(hub->invokeMethod(chatWindow, platform::mainWindowId, method, argument));
    }
    std::unique_ptr<platform::WindowHub> hub;
    platform::WindowId chatWindow = 0;
};

TEST_F(MainWindowServiceTest, RoutesByMethodNameFirstMatchWins) {
    struct Case {
        const char* method;
        std::optional<QString> reply;
    };
    const Case cases[] = {
        {"chatMessageRequest", QStringLiteral("chats:chatMessageRequest")},
        {"chatDelete", QStringLiteral("chats:chatDelete")},
        {"mychatty", QStringLiteral("chats:mychatty")},
        {"chat_fileTransferApprove", QStringLiteral("chats:chat_fileTransferApprove")}, // "chat" comes first
        {"fileTransferApprove", QStringLiteral("transfers:fileTransferApprove")},
        {"fileTransferStateRequest", QStringLiteral("transfers:fileTransferStateRequest")},
        {"ChatDelete", std::nullopt}, // names are compared case-sensitively
        {"makeCall", std::nullopt},
        {"filetransferApprove", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(QString::fromLatin1(c.method), QStringLiteral("201")), c.reply) << c.method;
    // Four of the nine names contain "chat" in lower case. "mychatty" shows that it may stand
    // anywhere in the name, and "chat_fileTransferApprove" that the chat test comes before the
    // transfer one.
    ASSERT_EQ(chats->calls.size(), 4u);
    for (const auto& [method, from] : chats->calls)
        EXPECT_EQ(from, chatWindow) << "the chat store is told the caller's window: " << method.toStdString();
    EXPECT_EQ(transfers->calls, (QStringList{"fileTransferApprove", "fileTransferStateRequest"}));
}

TEST_F(MainWindowServiceTest, ChatStoreSeesEachCallersWindow) {
    const platform::WindowId second = hub->createWindow(QStringLiteral("{}"));
    testsupport::drainEvents();
    (void)testsupport::runTask(
        hub->invokeMethod(second, platform::mainWindowId, QStringLiteral("chatDelete"), QStringLiteral("1")));
    (void)call(QStringLiteral("chatDelete"), QStringLiteral("1"));
    ASSERT_EQ(chats->calls.size(), 2u);
    EXPECT_EQ(chats->calls[0].second, second);
    EXPECT_EQ(chats->calls[1].second, chatWindow);
    EXPECT_NE(second, chatWindow);
}

TEST_F(MainWindowServiceTest, ContactLookupsAnswerTheContactOrThePlaceholder) {
    const auto json = [](const std::optional<QString>& text) {
        return platform::Json::parse(text.value_or(QString()).toStdString());
    };
    EXPECT_EQ(json(call(QStringLiteral("findContactById"), QStringLiteral("42")))["displayName"], "Ann");
    // The name is matched against 201, the login, and not against the display name Ann.
    EXPECT_EQ(json(call(QStringLiteral("findContactByName"), QStringLiteral("201")))["id"], 42);
    // Three ways to miss: the placeholder's own id, a text that is no number, and a number that no
    // user has. Each must give the full placeholder instead of an empty reply.
    for (const char* missing : {"-1", "", "7"}) {
        const auto placeholder = json(call(QStringLiteral("findContactById"), QString::fromLatin1(missing)));
        EXPECT_EQ(placeholder, talvano::unknownContactJson()) << missing;
        EXPECT_EQ(placeholder["id"], -1);
        EXPECT_EQ(placeholder["contactType"], "unknown");
    }
    EXPECT_EQ(json(call(QStringLiteral("findContactByName"), QStringLiteral("nobody"))),
              talvano::unknownContactJson());
}

TEST_F(MainWindowServiceTest, DownloadFolderIsReadAndWritten) {
    const auto before = call(QStringLiteral("getDownloadPath"));
    EXPECT_EQ(before, fixture.engineHome + QStringLiteral("/Downloads")) << "the default";
    EXPECT_EQ(call(QStringLiteral("setDownloadPath"), QStringLiteral("/tmp/elsewhere")), std::nullopt);
    EXPECT_EQ(call(QStringLiteral("getDownloadPath")), QStringLiteral("/tmp/elsewhere"));
}

TEST_F(MainWindowServiceTest, CallsWithoutTheirTextArgumentFailAndChangeNothing) {
    for (const char* method : {"findContactById", "findContactByName", "setDownloadPath"}) {
        try {
            (void)call(QString::fromLatin1(method));
            ADD_FAILURE() << method << " must fail";
        } catch (const platform::WindowCallError& e) {
            // handlerFailed means that the service took the call and failed on it; noHandler, as
            // in the last test, would mean that nothing was there to take it.
            EXPECT_EQ(e.reason(), platform::WindowCallError::Reason::handlerFailed) << method;
        }
    }
    EXPECT_EQ(call(QStringLiteral("getDownloadPath")), fixture.engineHome + QStringLiteral("/Downloads"));
}

TEST_F(MainWindowServiceTest, TheServiceEndsWithTheMainWindowsState) {
    // Only the container goes; the hub and its windows stay, which is why the call fails with
    // noHandler.
    container.reset();
    try {
        (void)call(QStringLiteral("getDownloadPath"));
        ADD_FAILURE() << "no handler any more";
    } catch (const platform::WindowCallError& e) {
        EXPECT_EQ(e.reason(), platform::WindowCallError::Reason::noHandler);
    }
}

} // namespace
