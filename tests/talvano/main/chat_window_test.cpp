// The chat window as the application runs it: the main window's chat store starts it through the
// real hub and AppInstance, the page shows the handed-in history and reaches the main window
// only through cross-window calls.
#include "platform/json/ordered_json.h"

#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "platform/json/json_text.h"
#include "platform/store/store.h"
#include "platform/store/store_error.h"
#include "platform/store/store_key_provider.h"
#include "support/app_hub.h"
#include "support/chat_messages.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/notification_badge.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/chat_window_start.h"
#include "talvano/pages/chat/chat_page.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/localizations_provider.h"

#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>

using platform::WindowHub;
using platform::WindowId;
using talvano::AppHooks;
using talvano::AppInstance;
using talvano::chatMessageFields;
using talvano::ChatPage;
using testsupport::drainEvents;

namespace {

// The key is the same in every instance, so a second ChatProcess on the same folder can read what
// the first one stored. A key made anew for each start would leave the stored messages unreadable.
class FixedKeys final : public platform::StoreKeyProvider {
public:
    QCoro::Task<std::optional<QByteArray>> key() override { co_return QByteArray(32, 'k'); }
};

talvano::Contact domainUser(std::int64_t id, const char* name, const char* login) {
    talvano::Contact contact;
    contact.id = id;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = QString::fromUtf8(name);
    contact.domainName = QStringLiteral("demo.example");
    contact.name = QString::fromLatin1(login);
    return contact;
}

talvano::Contact ann() {
    talvano::Contact contact;
    contact.id = 42;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = QStringLiteral("Ann <b>Lee</b>");
    contact.domainName = QStringLiteral("demo.example");
    contact.name = QStringLiteral("201");
    return contact;
}

// Just the user named echo sends texts back. With echo on by default, each send in the other tests
// would bring an answer and change the message counts they check.
const char* const scenario = R"(
engine:
  waitTimeoutMs: 10
registration:
  delayMs: 0
farEnds:
  default: {action: answer, ringAfterMs: 10, answerAfterMs: 30, echo: false}
  echo: {action: answer, ringAfterMs: 10, answerAfterMs: 30, echo: true}
)";

// A process with its main window signed in and registered through the engine stand-in, and Ann
// among the cached domain users.
struct ChatProcess {
    QString support;
    std::map<WindowId, AppInstance*> instances;
    // Declared after instances, which appHub fills through a reference. The destructor resets the
    // hub first, and plain member destruction would keep the same order.
    std::unique_ptr<WindowHub> hub;

    // A second process on the same folder finds what the first one stored.
    explicit ChatProcess(QString folder = testsupport::freshDir(QStringLiteral("chatwin")),
                         bool productionViews = false)
        : support(std::move(folder)) {
        // This runs for the second ChatProcess of a test as well, so what carries over between the
        // two is the content of the folder and not the state of the engine.
        parlosim_reset();
        auto hooks = std::make_shared<AppHooks>();
        hooks->applicationSupport = support;
        hooks->version = QStringLiteral("1.0.0");
        hooks->storeKeys = [](const talvano::AppData&, platform::Logger&) {
            return std::make_unique<FixedKeys>();
        };
        hooks->exit = [](int) {};
        // showChat opens a window of the chat type, and this entry supplies the function that
        // prepares it.
        hooks->subWindows[talvano::WindowType::chat] = talvano::prepareChatWindow;
        // The main window's own screens are not what most of these tests look at.
        if (!productionViews) {
            // The page itself becomes the root view here, so open() finds it with a plain cast.
            // With productionViews set, the page sits somewhere below the root and open() has to
            // search for it.
            hooks->rootView = [](const talvano::RootViewContext& context) -> QWidget* {
                if (context.page) {
                    return context.page;
                }
                return new QWidget(context.window);
            };
        }
        // Before the start: the main window's first frame may start the engine already.
        EXPECT_TRUE(testsupport::writeEngineScenario(support, scenario));
        hub = testsupport::appHub(hooks, instances);
        hub->startMain({QStringLiteral("talvano")});
        // Signing in needs the main instance and its container, so the queued start-up work runs
        // first.
        drainEvents();
        signInAndRegister();
        // This replaces the whole cached list. It comes after the sign-in, so nothing the sign-in
        // does to the cache can undo it.
        container()
            .notifier(talvano::persistentContactsCacheProvider)
            .setState(QList<talvano::Contact>{ann()});
    }
    // The delegated constructor caches Ann first, and then the given list takes her place. An
    // empty list leaves a directory that knows nobody.
    explicit ChatProcess(const QList<talvano::Contact>& cached) : ChatProcess() {
        container().notifier(talvano::persistentContactsCacheProvider).setState(cached);
    }
    ~ChatProcess() {
        hub.reset();
        drainEvents();
        testsupport::resetEngineStandIn();
    }

    // The assertions stand in a void member function because ASSERT cannot be used directly in a
    // constructor. If one fails, this function returns and the constructor carries on.
    void signInAndRegister() {
        auto& c = container();
        auto session = std::make_shared<talvano::AuthorizationData>();
        // Tests that change the user set id 12; the difference from 11 is what makes that a
        // different person.
        session->userId = 11;
        session->userName = QStringLiteral("100");
        session->userDisplayName = QStringLiteral("User 100");
        session->domainName = QStringLiteral("demo.example");
        session->token = QStringLiteral("token-not-shown");
        c.notifier(talvano::authorizationDataProvider).setState(session);
        ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
        parlokit::StringMap details =
            parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
        details[QStringLiteral("Account.username")] = QStringLiteral("100");
        details[QStringLiteral("Account.hostname")] = QStringLiteral("demo.example");
        c.notifier(parlokit::appConfStateProvider).addAccount(details);
        // The account must already be in the configuration at this point. The call starts the
        // registration, and the wait below watches for its outcome.
        parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return c.read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).state ==
                       QLatin1String("REGISTERED");
            },
            5000));
    }

    platform::ProviderContainer& container() { return *instances.at(0)->container(); }
    talvano::AppStateNotifier& app() { return container().notifier(talvano::appStateControllerProvider); }
    talvano::ChatsNotifier& chats() { return container().notifier(talvano::chatsProvider); }
    // Opens Ann's chat as a contact row or a notification does, and gives its page.
    ChatPage* open(const talvano::Contact& with = ann()) {
        // showChat runs to its end first, but the window's page may come up later. Up to 50 rounds
        // of the event loop look for it, and null is returned if it has not appeared by then.
        testsupport::runTask(chats().showChat(with));
        ChatPage* page = nullptr;
        for (int i = 0; i < 50 && !page; ++i) {
            drainEvents();
            for (const auto& [id, instance] : instances) {
                // A page in a window other than the main one is accepted, whichever contact was
                // asked for, so this relies on a test having a single chat window open.
                if (id != 0 && instance->rootView()) {
                    page = qobject_cast<ChatPage*>(instance->rootView());
                    if (!page) {
                        page = instance->rootView()->findChild<ChatPage*>();
                    }
                }
            }
        }
        return page;
    }
    // Ann's chat as the main window holds it. It can lag behind page->messages() until the
    // cross-window calls have run, so the tests look at both.
    const talvano::ChatState& chat() { return chats().chat(QStringLiteral("42")).state(); }
    // This lists what the hub has open, so a window counts even before its page exists.
    std::vector<WindowId> subWindows() const {
        std::vector<WindowId> open;
        for (const WindowId id : hub->windowIds()) {
            if (id != platform::mainWindowId) {
                open.push_back(id);
            }
        }
        return open;
    }
    // What a colleague's phone sends: a SIP text through the engine.
    void textFrom(const std::string& from, const std::string& text) {
        ASSERT_TRUE(testsupport::engineCommand(
                        {{"cmd", "incomingMessage"}, {"from", from}, {"body", {{"text/plain", text}}}})["ok"]
                        .get<bool>());
    }
};

// A chat nobody has written in gives 0.
std::size_t historyOf(ChatProcess& p, const char* chatId) {
    return p.chats().chat(QString::fromLatin1(chatId)).state().messageHistory.size();
}

// A dialog may appear some rounds after the click that asks for it, hence the repeated draining.
// Hidden ones are passed over, because a dialog that was cancelled earlier can still be a child of
// the window. Null means that none became visible within 20 rounds.
talvano::AlertDialog* openDialog(QWidget* window) {
    for (int i = 0; i < 20; ++i) {
        drainEvents();
        for (auto* dialog : window->findChildren<talvano::AlertDialog*>()) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
    }
    return nullptr;
}

// The label has to match exactly, so the text must be in the language the dialog uses; null when
// no button carries it.
QPushButton* buttonOf(QWidget* dialog, const QString& text) {
    for (auto* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

TEST(ChatWindow, SpeaksRussianInTheApplicationsOwnViewsWhateverTheMainWindowsLanguage) {
    // The second argument keeps the application's own root view. The page then comes up in
    // Russian, while the tests that use the page itself as root view see English texts such as
    // "Chat with".
    ChatProcess p(testsupport::freshDir(QStringLiteral("chatwin")), true);
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Чат с Ann <b>Lee</b>"));
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("У вас пока нет сообщений от Ann <b>Lee</b>"));
}

TEST(ChatWindow, ShowsTheHistoryAndSendsThroughTheMainWindow) {
    ChatProcess p;
    // An hour back keeps the messages in the past: a at the start, b 30 seconds later, c after 30
    // minutes, and d, pushed further down, 3500 seconds after a and so still 100 seconds before
    // now.
    const std::int64_t start = QDateTime::currentMSecsSinceEpoch() - 3600000;
    testsupport::runTask(p.chats().newChatMessage(QStringLiteral("42"),
                                                  testsupport::remoteText("a", "first <i>x</i>", start)));
    testsupport::runTask(p.chats().newChatMessage(QStringLiteral("42"),
                                                  testsupport::remoteText("b", "soon after", start + 30000)));
    testsupport::runTask(p.chats().newChatMessage(
        QStringLiteral("42"), testsupport::remoteText("c", "much later", start + 1800000)));
    // The count is checked before the window opens; otherwise the 0 expected afterwards would not
    // prove a reset.
    ASSERT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 3);

    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    // The window: titled, with the handed-in history; opening it reset the count.
    EXPECT_EQ(page->title(), QStringLiteral("Chat with Ann <b>Lee</b>"));
    EXPECT_EQ(page->window()->windowTitle(), QStringLiteral("Chat with Ann <b>Lee</b>"));
    ASSERT_EQ(page->messages().size(), 3U);
    EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 0);
    EXPECT_FALSE(page->emptyLabel()->isVisible());
    // Date headers where messages are more than 15 minutes apart; none between a and b.
    const auto* model = static_cast<const talvano::ChatMessageModel*>(page->list()->model());
    // The model's rows run from oldest to newest, while messages() and messageHistory have the
    // newest message in front. Row 0 has nothing before it and gets a header, row 1 follows after
    // 30 seconds, and row 2 comes 29.5 minutes after row 1.
    EXPECT_TRUE(model->hasDateHeader(0));
    EXPECT_FALSE(model->hasDateHeader(1));
    EXPECT_TRUE(model->hasDateHeader(2));
    EXPECT_EQ(model->data(model->index(0), Qt::DisplayRole).toString(), QStringLiteral("first <i>x</i>"));

    // Read marks: once the list has scrolled to its end, the newest message is reported.
    QTest::qWait(400);
    drainEvents();
    // The mark holds the message's id, not its text or its number.
    EXPECT_EQ(p.chat().lastReadMessage, QStringLiteral("c"));

    // Sending: shown at once, numbered by the main window, stored there.
    page->input()->setText(QStringLiteral("hello"));
    // isVisibleTo asks whether the button would show if the page did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(page->sendButton()->isVisibleTo(page));
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    EXPECT_TRUE(page->input()->text().isEmpty());
    ASSERT_EQ(page->messages().size(), 4U);
    // The page has added the message itself by now. The main window learns of it through a
    // cross-window call, so its history catches up some rounds later.
    for (int i = 0; i < 10 && p.chat().messageHistory.size() < 4; ++i)
        drainEvents();
    ASSERT_EQ(p.chat().messageHistory.size(), 4U);
    const auto& sent = chatMessageFields(p.chat().messageHistory.front());
    // The numbering goes on from the three received messages.
    EXPECT_EQ(sent.messageSeq, 4);
    EXPECT_EQ(sent.messageType, talvano::MessageType::local);
    EXPECT_EQ(sent.messageForUI.text, QStringLiteral("hello"));

    // A message that comes while the window is open is pushed to it, not counted.
    testsupport::runTask(p.chats().newChatMessage(QStringLiteral("42"),
                                                  testsupport::remoteText("d", "pushed", start + 3500000)));
    for (int i = 0; i < 10 && page->messages().size() < 5; ++i)
        drainEvents();
    ASSERT_EQ(page->messages().size(), 5U);
    EXPECT_EQ(chatMessageFields(page->messages().front()).messageForUI.text, QStringLiteral("pushed"));
    EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 0);
}

TEST(ChatWindow, DeletesOnlyAfterTheConfirmation) {
    ChatProcess p;
    testsupport::runTask(
        p.chats().newChatMessage(QStringLiteral("42"), testsupport::remoteText("a", "one", 1700000000000)));
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    // These are the same default texts the page uses in this setup, which lets the dialog's
    // buttons be found by their labels.
    const talvano::TalvanoLocalizations texts;

    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    talvano::AlertDialog* dialog = openDialog(page->window());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(buttonOf(dialog, texts.cancel()), nullptr);
    QTest::mouseClick(buttonOf(dialog, texts.cancel()), Qt::LeftButton);
    drainEvents();
    // Cancelling has to leave both copies alone, the page's list and the main window's history.
    EXPECT_EQ(page->messages().size(), 1U);
    EXPECT_EQ(p.chat().messageHistory.size(), 1U);

    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    dialog = openDialog(page->window());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(buttonOf(dialog, texts.ok()), Qt::LeftButton);
    for (int i = 0; i < 10 && !page->messages().empty(); ++i)
        drainEvents();
    EXPECT_TRUE(page->messages().empty());
    // There is no further wait here: once the page is empty, the main window's history must be
    // empty already.
    EXPECT_TRUE(p.chat().messageHistory.empty());
    EXPECT_TRUE(page->emptyLabel()->isVisibleTo(page));
    EXPECT_TRUE(page->emptyLabel()->text().startsWith(QStringLiteral("You have no messages from ")));
}

TEST(ChatWindow, AnUnreadHeaderStandsAfterTheLastReadMessage) {
    ChatProcess p;
    for (int i = 0; i < 4; ++i)
        testsupport::runTask(p.chats().newChatMessage(
            QStringLiteral("42"), testsupport::remoteText(QString::number(i), QStringLiteral("m%1").arg(i),
                                                          1700000000000 + i * 1000)));
    // The mark is set before the window opens, because a page that has scrolled to its end reports
    // the newest message as read and would move it.
    p.chats().chat(QStringLiteral("42")).setLastReadMessage(QStringLiteral("1"));
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    // The row is an optional value, so comparing it with 2 also fails when there is no unread
    // header at all.
    EXPECT_EQ(page->unreadHeaderRow(), 2); // above "2", the oldest after the last read one
}

TEST(ChatWindow, ALongHistoryOpensAtItsNewestPageAndOlderPagesJoinAboveIt) {
    ChatProcess p;
    for (int i = 0; i < 250; ++i)
        testsupport::runTask(p.chats().newChatMessage(
            QStringLiteral("42"), testsupport::remoteText(QString::number(i), QStringLiteral("m%1").arg(i),
                                                          1700000000000 + i * 1000)));
    // With the newest message already read there is no unread header, so nothing pulls older
    // messages into the rows at the start.
    p.chats().chat(QStringLiteral("42")).setLastReadMessage(QStringLiteral("249"));
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    const auto* model = static_cast<const talvano::ChatMessageModel*>(page->list()->model());
    auto textAt = [&](int row) { return model->data(model->index(row), Qt::DisplayRole).toString(); };
    EXPECT_EQ(page->messages().size(), 250U) << "the page holds the whole chat";
    ASSERT_EQ(model->rowCount(), talvano::ChatMessageModel::pageSize);
    // The first page holds the newest 100 of the 250 messages, m150 to m249.
    EXPECT_EQ(textAt(0), QStringLiteral("m150"));
    EXPECT_EQ(textAt(model->rowCount() - 1), QStringLiteral("m249"));
    EXPECT_FALSE(model->hasDateHeader(0)) << "m150 follows m149 by a second";

    // Scrolled to the top, the next older page joins above and the top row stays in view.
    auto* bar = page->list()->verticalScrollBar();
    // The bar has to be away from its minimum first: setting a scroll bar to the value it already
    // has sends no signal, and no older page would be loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 2000)) << "opened at the newest";
    bar->setValue(bar->minimum());
    drainEvents();
    // The second page adds m50 to m149 above the first 100 rows.
    EXPECT_EQ(model->rowCount(), 200);
    EXPECT_EQ(textAt(0), QStringLiteral("m50"));
    // The point lies in the top left corner of the visible area. If the bar had stayed at its
    // minimum when the rows were added, m50 would stand there instead of m150.
    const QModelIndex top = page->list()->indexAt(QPoint(1, 1));
    EXPECT_EQ(textAt(top.row()), QStringLiteral("m150"));
    // Keeping m150 in view moved the bar off its minimum, so this is a real change of value again.
    bar->setValue(bar->minimum());
    drainEvents();
    // Just m0 to m49 were left, so the last page is a short one: 200 + 50.
    EXPECT_EQ(model->rowCount(), 250);
    // Row 0 is now m0, the true start of the chat, and gets the header that m150 did not have when
    // it was the top row.
    EXPECT_TRUE(model->hasDateHeader(0));
}

TEST(ChatWindow, AnUnreadHeaderFarBackBringsItsMessagesIntoTheRows) {
    ChatProcess p;
    for (int i = 0; i < 250; ++i)
        testsupport::runTask(p.chats().newChatMessage(
            QStringLiteral("42"), testsupport::remoteText(QString::number(i), QStringLiteral("m%1").arg(i),
                                                          1700000000000 + i * 1000)));
    // The newest page starts at m150, but the first unread message is m10, so one page of rows
    // cannot hold the place where the header belongs.
    p.chats().chat(QStringLiteral("42")).setLastReadMessage(QStringLiteral("9"));
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    const auto* model = static_cast<const talvano::ChatMessageModel*>(page->list()->model());
    // The optional is checked before it is dereferenced below.
    ASSERT_TRUE(page->unreadHeaderRow());
    EXPECT_EQ(model->data(model->index(*page->unreadHeaderRow()), Qt::DisplayRole).toString(),
              QStringLiteral("m10"));
    // The last read message must be among the rows too, so the header does not stand on the first
    // row and the index minus one is valid.
    EXPECT_EQ(model->data(model->index(*page->unreadHeaderRow() - 1), Qt::DisplayRole).toString(),
              QStringLiteral("m9"));
}

TEST(ChatWindow, TheCallButtonCallsTheChatsUserThroughTheMainWindow) {
    // WHEN the main window's directory does not know the chat's user, THEN nothing is dialled.
    const struct {
        const char* name;
        QList<talvano::Contact> cached;
        std::size_t calls;
    } cases[] = {
        {"a cached domain user", {ann()}, 1},
        {"nobody cached", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatProcess p(c.cached);
        ChatPage* page = p.open();
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(page->callButton(), Qt::LeftButton);
        // A fixed number of rounds is used because the second case expects no call, and so has no
        // event to wait for.
        for (int i = 0; i < 20; ++i)
            drainEvents();
        const auto placed = testsupport::engineJournal("CallController.placeCallWithMedia");
        ASSERT_EQ(placed.size(), c.calls);
        if (c.calls == 1) {
            // The address is put together from the contact's name and domainName, 201 and
            // demo.example, not from the display name.
            EXPECT_EQ(placed[0]["args"]["uri"], "sip:201@demo.example");
        }
    }
}

// The bar's buttons keep their white icons on the bar's blue when the pointer is over them.
TEST(ChatWindow, TheBarButtonsStayIconsOnTheBarUnderThePointer) {
    ChatProcess p({ann()});
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    for (QToolButton* button : {page->callButton(), page->deleteButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QEnterEvent enter(QPointF(button->width() / 2.0, button->height() / 2.0),
                          QPointF(button->width() / 2.0, button->height() / 2.0),
                          button->mapToGlobal(QPointF(button->width() / 2.0, button->height() / 2.0)));
        // No real pointer has to move: the attribute marks the button as being under the mouse,
        // and the enter event tells it so.
        button->setAttribute(Qt::WA_UnderMouse, true);
        QApplication::sendEvent(button, &enter);
        // As the user sees it: the bar behind the button.
        const QImage look = button->parentWidget()->grab(button->geometry()).toImage();
        int white = 0;
        int dark = 0;
        for (int y = 0; y < look.height(); ++y) {
            for (int x = 0; x < look.width(); ++x) {
                const QColor c = look.pixelColor(x, y);
                // Lightness runs from 0 to 255. Pixels between 160 and 235, such as the smoothed
                // edges of the icon, count for neither side.
                white += c.lightness() > 235 ? 1 : 0;
                dark += c.lightness() < 160 ? 1 : 0;
            }
        }
        EXPECT_GT(white, 20) << "the icon";
        // A button of 32 by 32 pixels has 1024 of them, so more than 341 must be dark. A light
        // hover background would cover the bar's blue and bring the count below that.
        EXPECT_GT(dark, look.width() * look.height() / 3) << "the bar's blue around it";
    }
}

TEST(ChatWindow, AStoredMessageThatCannotBeReadIsLeftOutAndTheChatOpensWithTheRest) {
    // Both processes work on this one folder, which is how the second finds the messages of the
    // first.
    const QString folder = testsupport::freshDir(QStringLiteral("chatwin"));
    {
        // The inner block ends this process, hub and all, before the database file is changed from
        // outside.
        ChatProcess first(folder);
        for (int i = 0; i < 3; ++i)
            testsupport::runTask(first.chats().newChatMessage(
                QStringLiteral("42"),
                testsupport::remoteText(QString::number(i), QStringLiteral("m%1").arg(i),
                                        1700000000000 + i * 1000)));
    }
    // The middle message's stored bytes lose their end.
    sqlite3* db = nullptr;
    // The file is opened directly with SQLite, past the application's own store, because the store
    // has no part in changing these bytes.
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(folder + QStringLiteral("/persist/store.sqlite")).constData(), &db),
        SQLITE_OK);
    // The statement cuts the last four bytes off the value and leaves its row in place. The three
    // messages have the keys 0, 1 and 2, so key 1 is m1. The box is looked up by name, since the
    // entries refer to it by id.
    EXPECT_EQ(
        sqlite3_exec(db,
                     "UPDATE entries SET value = substr(value, 1, length(value) - 4) WHERE int_key = 1 AND "
                     "box = (SELECT id FROM boxes WHERE name = 'chat-messages')",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    // An UPDATE that matches no row also returns SQLITE_OK, so the number of changed rows proves
    // that one message was really cut.
    EXPECT_EQ(sqlite3_changes(db), 1);
    // The connection is closed before the second process opens the same file.
    sqlite3_close(db);

    ChatProcess second(folder);
    ChatPage* page = second.open();
    ASSERT_NE(page, nullptr);
    // One unreadable entry must not stop the loading of the others: m2 and m0 remain, newest
    // first.
    ASSERT_EQ(page->messages().size(), 2U);
    EXPECT_EQ(chatMessageFields(page->messages()[0]).messageForUI.text, QStringLiteral("m2"));
    EXPECT_EQ(chatMessageFields(page->messages()[1]).messageForUI.text, QStringLiteral("m0"));
    QFile log(folder + QStringLiteral("/logs/ui-main.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The message that was left out must be noted in the main window's log with its box and key,
    // so the loss does not pass in silence.
    EXPECT_TRUE(log.readAll().contains("box \"chat-messages\": the value under key 1 cannot be read"));
}

TEST(ChatWindow, TheUnreadBadgeCallsItsTapHandlerOnlyWhenItHasOne) {
    int taps = 0;
    talvano::MessagesDisplay withHandler(12, [&] { ++taps; });
    talvano::MessagesDisplay without(12);
    for (auto* display : {&withHandler, &without}) {
        // No layout gives these widgets a size, so they take the one they ask for; the click
        // position and the height checked below depend on it.
        display->resize(display->sizeHint());
        display->show();
        QTest::mouseClick(display, Qt::LeftButton, {}, display->rect().center());
    }
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(without.notificationBadge()->text(), QStringLiteral("12"));
    // Without a handler the badge lets mouse events through, so a click on it goes to the widget
    // underneath.
    EXPECT_TRUE(without.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(without.height(), 20);
}

TEST(ChatWindow, AMessageThatArrivesWhileTheWindowOpensIsShownThereNotCountedUnread) {
    // WHEN Ann writes after the window was started but before its page installed its handler
    // THEN the push waits for the page instead of being lost.
    ChatProcess p;
    // showChat is called directly here, because open() would go on draining until the page exists
    // and the moment under test would be over.
    testsupport::runTask(p.chats().showChat(ann()));
    ASSERT_EQ(p.subWindows().size(), 1U);
    // A window is registered for the chat at this point, so the message is pushed to it and not
    // counted, although nobody there can take it yet.
    testsupport::runTask(p.chats().newChatMessage(
        QStringLiteral("42"), testsupport::remoteText("early", "while the window opens", 1700000000000)));
    // open() calls showChat once more and then runs the event loop until the page is there.
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->messages().size() == 1U; }, 3000));
    EXPECT_EQ(chatMessageFields(page->messages().front()).messageForUI.text,
              QStringLiteral("while the window opens"));
    EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 0);
}

TEST(ChatWindow, SigningOutOrAnotherUserClosesTheChatWindows) {
    const struct {
        const char* how;
        std::function<void(ChatProcess&)> end;
    } cases[] = {
        {"sign-out", [](ChatProcess& p) { testsupport::runTask(p.app().logout()); }},
        {"another user",
         [](ChatProcess& p) {
             // The session is replaced by that of user 12 without a logout in between, so the
             // change of user alone has to close the windows.
             auto next = std::make_shared<talvano::AuthorizationData>();
             next->userId = 12;
             next->userName = QStringLiteral("101");
             next->domainName = QStringLiteral("demo.example");
             p.container().notifier(talvano::authorizationDataProvider).setState(next);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ChatProcess p;
        testsupport::runTask(
            p.chats().newChatMessage(QStringLiteral("42"), testsupport::remoteText("a", "for 100")));
        ASSERT_NE(p.open(), nullptr);
        // One open window is required here; otherwise the empty list expected below would prove
        // nothing.
        ASSERT_EQ(p.subWindows().size(), 1U);
        c.end(p);
        drainEvents();
        EXPECT_TRUE(p.subWindows().empty()) << "the previous user's chat stays on screen";
    }
    // After another user signed in, Ann's chat is theirs alone: a message is counted, and opening
    // the chat makes one new window without the first user's history.
    ChatProcess p;
    ASSERT_NE(p.open(), nullptr);
    auto next = std::make_shared<talvano::AuthorizationData>();
    next->userId = 12;
    next->userName = QStringLiteral("101");
    next->domainName = QStringLiteral("demo.example");
    p.container().notifier(talvano::authorizationDataProvider).setState(next);
    drainEvents();
    // Ann's window was closed with the change of user, so there is nowhere to push this message
    // and it raises the unread count to 1.
    testsupport::runTask(
        p.chats().newChatMessage(QStringLiteral("42"), testsupport::remoteText("b", "for 101")));
    EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 1);
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    // The single window is the new one. If the first user's window had survived, there would be
    // two, or the old page would be shown again.
    EXPECT_EQ(p.subWindows().size(), 1U);
    ASSERT_EQ(page->messages().size(), 1U);
    EXPECT_EQ(chatMessageFields(page->messages().front()).messageForUI.text, QStringLiteral("for 101"));
}

TEST(ChatWindow, AFailedSendShowsAsNotSentAndAnUnstorableMessageStillShowsWithItsError) {
    ChatProcess p;
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    // The status is optional; a message without one gives an empty string, which equals none of
    // the values compared below.
    auto statusOf = [](const talvano::ChatMessage& m) {
        return chatMessageFields(m).messageForUI.status.value_or(QString());
    };
    // The engine refuses the text: stored, but marked not sent on the page and in the store.
    ASSERT_TRUE(testsupport::engineCommand({{"cmd", "fault"}, {"name", "refusedMessage"}, {"count", 1}})["ok"]
                    .get<bool>());
    page->send(QStringLiteral("refused"));
    // front() can be read right away because the page adds the message itself when it sends,
    // before the main window has answered.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return statusOf(page->messages().front()) == QLatin1String("error"); }, 3000));
    ASSERT_EQ(p.chat().messageHistory.size(), 1U);
    EXPECT_EQ(statusOf(p.chat().messageHistory.front()), QStringLiteral("error"));
    // A later send goes out as delivered.
    page->send(QStringLiteral("fine"));
    for (int i = 0; i < 20 && p.chat().messageHistory.size() < 2; ++i)
        drainEvents();
    // Two messages in the history show that the second was stored; the round after that lets its
    // delivered status reach the page.
    drainEvents();
    EXPECT_EQ(statusOf(page->messages().front()), QStringLiteral("delivered"));

    // The store fails: a send is not sent, and Ann's message is still shown, noted as not saved.
    p.instances.at(0)->store()->close();
    // The store is closed now, so the main window cannot keep this message, and the page has to
    // mark it as an error although the engine refuses nothing.
    page->send(QStringLiteral("not stored"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return statusOf(page->messages().front()) == QLatin1String("error"); }, 3000));
    // The failure still reaches the caller as a StoreError. The message nevertheless goes to the
    // open page, so what Ann wrote is not lost from view.
    EXPECT_THROW(testsupport::runTask(p.chats().newChatMessage(
                     QStringLiteral("42"), testsupport::remoteText("u", "cannot be kept"))),
                 platform::StoreError);
    // The four are "refused", "fine", "not stored" and Ann's message. The page thus shows entries
    // that the store does not hold.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->messages().size() == 4U; }, 3000));
    EXPECT_EQ(chatMessageFields(page->messages().front()).messageForUI.text,
              QStringLiteral("cannot be kept"));
    // A received message that could not be stored is marked "unsaved", which sets it apart from
    // the "error" of a failed send.
    EXPECT_EQ(statusOf(page->messages().front()), QStringLiteral("unsaved"));
    EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("42")), 0);
}

TEST(ChatWindow, ALongWordWrapsInsideItsBubbleAndTheRowFitsItsText) {
    ChatProcess p;
    // The word has no space to break at, so wrapping between words alone would let it run out of
    // the bubble.
    const QString word(300, QLatin1Char('W'));
    // The long one between two short ones, neither of them under a header of its own.
    testsupport::runTask(
        p.chats().newChatMessage(QStringLiteral("42"), testsupport::remoteText("short", "ok")));
    testsupport::runTask(p.chats().newChatMessage(
        QStringLiteral("42"),
        testsupport::remoteText("long", QStringLiteral("see ") + word + QStringLiteral(" end"))));
    testsupport::runTask(
        p.chats().newChatMessage(QStringLiteral("42"), testsupport::remoteText("after", "ok")));
    ChatPage* page = p.open();
    ASSERT_NE(page, nullptr);
    // A narrow, fixed window makes the word need several lines, and the list has to be shown and
    // laid out before its row heights mean anything.
    page->window()->resize(400, 600);
    page->window()->show();
    QTest::qWait(50);
    drainEvents();
    QListView* list = page->list();
    const QFontMetrics metrics(list->font());
    // Rows run from oldest to newest, so the long message is row 1. Row 2 serves as the one-line
    // yardstick, because the oldest row has a date header above it that would add to its height.
    const QRect longRow = list->visualRect(list->model()->index(1, 0));
    const QRect shortRow = list->visualRect(list->model()->index(2, 0));
    // The text's lines at three quarters of the row's width: the row holds that many, and no more.
    const int lines = metrics.horizontalAdvance(word) / (list->viewport()->width() * 3 / 4) + 1;
    // For example, with a viewport of 400 pixels and a word 3000 pixels wide, lines is 3000 / 300
    // + 1 = 11. However long the word, the row may not be wider than the viewport.
    EXPECT_LE(longRow.width(), list->viewport()->width())
        << "lines " << lines << " spacing " << metrics.lineSpacing() << " viewport " << list->viewport()->width()
        << " rows " << shortRow.height() << "/" << longRow.height();
    // Taking the short row's height away removes the padding both rows share and one line of text.
    // For 11 lines, at least 10 line spacings must remain.
    EXPECT_GE(longRow.height() - shortRow.height(), (lines - 1) * metrics.lineSpacing())
        << "the long word was not wrapped; lines " << lines << " spacing " << metrics.lineSpacing() << " viewport "
        << list->viewport()->width() << " rows " << shortRow.height() << "/" << longRow.height();
    // The upper limit leaves room for "see" and "end" to stand on lines of their own: for 11
    // lines, 13 spacings and one font height.
    EXPECT_LE(longRow.height() - shortRow.height(), (lines + 2) * metrics.lineSpacing() + metrics.height())
        << "empty room below the text";
}

TEST(ChatWindow, TheSenderIsTheAddresssOwnUserAndHostNeverItsDisplayName) {
    // WHEN a text comes from a hostile address THEN it lands only in the chat of the user and
    // host the address itself names, or nowhere.
    const talvano::Contact bob = domainUser(43, "Bob", "202");
    // The address itself decides, and whatever stands in the quoted name is ignored. Dropped are
    // line breaks, a second address in brackets or after a comma, another host, a host that merely
    // begins with the right name, and a quote that is not closed. A bare address, a parameter, a
    // port and a host in capitals are accepted.
    const struct {
        const char* from;
        const char* chat; // none: dropped
    } cases[] = {
        {"\"sip:202@demo.example>\r\n x\" <sip:201@evil.example>", nullptr},
        {"\"sip:202@demo.example>\r\n x\" <sip:201@demo.example>", nullptr},
        {"\"sip:202@demo.example\" <sip:201@demo.example>", "42"},
        {"\"Bob \\\" <sip:202@demo.example>\" <sip:201@demo.example>", "42"},
        {"<sip:202@demo.example> <sip:201@demo.example>", nullptr},
        {"\"Bob\" <sip:202@demo.example>, <sip:201@demo.example>", nullptr},
        {"\"Bob\" <sip:202@evil.example>", nullptr},
        {"sip:202@demo.example.evil.example", nullptr},
        {"\"Ann <sip:201@demo.example>", nullptr},
        {"sip:202@demo.example", "43"},
        {"Bob <sip:202@demo.example;transport=tcp>", "43"},
        {"\"Ann\" <sip:201@DEMO.example:5060>", "42"},
    };
    // Bob has to be in the cache as well: a text wrongly matched to 202 then has a chat to land in
    // and shows up in the counts.
    ChatProcess p(QList<talvano::Contact>{ann(), bob});
    // One process serves all the cases and its chats keep growing, so the expected sizes are
    // running totals.
    std::size_t ann42 = 0;
    std::size_t bob43 = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        p.textFrom(c.from, "hello");
        // A message the sender's address does not allow changes nothing; a few rounds tell.
        const std::string expected = c.chat ? c.chat : "";
        // The comparison adds 1 or 0, and a dropped text raises neither total. At the end of the
        // table Ann's chat holds 3 messages and Bob's 2.
        ann42 += expected == "42";
        bob43 += expected == "43";
        (void)QTest::qWaitFor([&] { return historyOf(p, "42") == ann42 && historyOf(p, "43") == bob43; },
                              1000);
        // For a dropped text the totals already match, so the wait above ends at once. These
        // rounds give a message that was wrongly accepted the time to appear.
        for (int i = 0; i < 5; ++i)
            drainEvents();
        EXPECT_EQ(historyOf(p, "42"), ann42);
        EXPECT_EQ(historyOf(p, "43"), bob43);
    }
}

// The process is held by pointer so that it can be ended in the middle of the test. There is no
// check after that; running to the end without a crash is the result.
TEST(ChatWindow, QuittingWhileTheWindowsCallsAreUnansweredIsSafe) {
    // WHEN the process ends right after a send, a read mark and a call, THEN the calls that end
    // after the chat window's log is gone write nothing to it.
    auto p = std::make_unique<ChatProcess>();
    testsupport::runTask(
        p->chats().newChatMessage(QStringLiteral("42"), testsupport::remoteText("a", "one", 1700000000000)));
    ChatPage* page = p->open();
    ASSERT_NE(page, nullptr);
    // No event loop round is asked for between the send, the click and the reset, so the answers
    // to these calls can still be outstanding when the window goes.
    page->send(QStringLiteral("last words"));
    QTest::mouseClick(page->callButton(), Qt::LeftButton);
    p.reset();
    // Whatever was still waiting finishes here, when the page, its log and the hub no longer
    // exist.
    drainEvents();
}

TEST(ChatWindow, TheEchoUserAnswersEveryMessageThroughTheEngine) {
    // The login "echo" matches the far end of that name in the scenario, the one that sends back
    // what it receives.
    const talvano::Contact echo = domainUser(202, "Echo Bot", "echo");
    ChatProcess p(QList<talvano::Contact>{ann(), echo});
    ChatPage* page = p.open(echo);
    ASSERT_NE(page, nullptr);
    for (const char* text : {"ping", "second"}) {
        SCOPED_TRACE(text);
        const std::size_t before = page->messages().size();
        page->send(QString::fromUtf8(text));
        // Each send adds two messages, the user's own and the answer, so the page grows from 0 to
        // 2 and then to 4.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->messages().size() == before + 2; }, 5000));
        // The newest message is in front, so this is the answer and not the text just sent.
        const auto& answer = chatMessageFields(page->messages().front());
        EXPECT_EQ(answer.messageType, talvano::MessageType::remote);
        EXPECT_EQ(answer.messageForUI.text, QString::fromUtf8(text));
    }
    EXPECT_EQ(p.chats().chat(QStringLiteral("202")).state().messageHistory.size(), 4U);
    EXPECT_EQ(p.chats().unreadMessageCount(QStringLiteral("202")), 0) << "pushed to the open window";
}

} // namespace
