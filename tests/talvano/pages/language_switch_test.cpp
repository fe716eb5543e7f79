// A change of the interface language in the running program: the main window's instance as the
// program composes it, signed in through the sign-in page against the fake PBX (as an operator,
// whose home screen carries the operator panel), the engine stand-in through the real binding
// and the browser host scripted. The language is chosen on the settings page as a user does;
// every text then shown must be in the new language, without a restart; a chat window opened
// from a contact row keeps the secondary windows' Russian throughout.

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "parlokit/views/self_camera_preview.h"
#include "parlokit/views/texture_view.h"
#include "platform/windows/window_hub.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/scripted_browser_host.h"
#include "support/shell_sign_in.h"
#include "support/test_env.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/chat_window_start.h"
#include "talvano/main/file_transfer_window_start.h"
#include "talvano/pages/active_calls/call_state_badge.h"
#include "talvano/pages/app_bar/glyph_button.h"
#include "talvano/pages/chat/chat_page.h"
#include "talvano/pages/contacts/contact_groups.h"
#include "talvano/pages/contacts/contact_tabs.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/menu/menu.h"
#include "talvano/pages/menu/menu_icon.h"
#include "talvano/pages/operator_control/operator_control.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/pages/settings/common_settings.h"
#include "talvano/pages/settings/settings_page.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/settings_providers.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

const char* const engineScenario = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
registration:
  delayMs: 20
farEnds:
  "205": {action: noAnswer, ringAfterMs: 10}
)";

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Every constant text of one language's catalogue.
std::set<QString> catalogueTexts(const QString& lang) {
    talvano::TalvanoLocalizations texts;
    texts.forWindow(talvano::TalvanoLocalizations::Window::main, lang);
    std::set<QString> out;
#define TALVANO_TEXT(name) out.insert(texts.name());
#include "talvano/l10n/localization_keys.def"
    return out;
}

// The texts a user reads on the shown widgets of `root`: labels, buttons, tool tips, field
// placeholders, tabs, combo box items and the window's title.
QStringList shownTexts(QWidget* root) {
    QStringList out;
    const auto add = [&](const QString& text) {
        if (!text.trimmed().isEmpty()) {
            out << text;
        }
    };
    add(root->window()->windowTitle());
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible()) {
            continue;
        }
        add(w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            add(label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(button->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(edit->placeholderText());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(tabs->tabText(i));
                add(tabs->tabToolTip(i));
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) {
                add(combo->itemText(i));
            }
        }
    }
    return out;
}

class LanguageSwitchTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetEngineStandIn(); }

    void TearDown() override {
        hub.reset();
        browser.reset();
        testsupport::drainEvents();
        testsupport::resetEngineStandIn();
    }

    // A new process on a fresh profile in English, signed in as the operator "petrova", with the
    // chat and transfer windows the program opens.
    void startSignedIn() {
        server.editData([](fakepbx::FakePbxData& d) { d.s112Type = 1; });
        support = testsupport::freshDir(QStringLiteral("support"));
        ASSERT_TRUE(testsupport::prepareProfile(support, engineScenario, QStringLiteral("en")));
        auto hooks = testsupport::fakePbxHooks(support, server);
        hooks->exit = [](int) {};
        hooks->subWindows.emplace(talvano::WindowType::chat, talvano::prepareChatWindow);
        hooks->subWindows.emplace(talvano::WindowType::fileTransfer, talvano::prepareFileTransferWindow);
        hooks->registerPlugins = [this](platform::PluginRegistrar& registrar) {
            browser = std::make_unique<ScriptedHost>(registrar);
            browser->creationAnswers = {platform::MethodOutcome::success(1),
                                        platform::MethodOutcome::success(2)};
        };
        testsupport::startEnvironmentNaming(*hooks, qs(server.endpoint()));
        hub = testsupport::appHub(hooks, instances);
        hub->startMain({QStringLiteral("talvano")});
        ASSERT_TRUE(waitUntil([this] { return login() && login()->isVisible(); }));
        ASSERT_TRUE(testsupport::dismissNotificationServiceAlert(window(), container()));
        testsupport::fillSignIn(login(), QStringLiteral("petrova"), qs(server.password()));
        QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return panel() && panel()->isVisible(); }));
        router()->setAnimationsEnabled(false);
    }

    bool waitUntil(const std::function<bool()>& done, int maxMs = 8000) {
        return testsupport::waitWithEngineClock(done, maxMs);
    }
    void idle(int ms = 60) {
        waitUntil([] { return false; }, ms);
    }

    QWidget* window() const { return hub->window(platform::mainWindowId); }
    talvano::CommunicatorApp* root() const {
        for (QWidget* w : window()->findChildren<QWidget*>()) {
            if (auto* app = dynamic_cast<talvano::CommunicatorApp*>(w)) {
                return app;
            }
        }
        return nullptr;
    }
    platform::Router* router() const { return root() ? root()->router() : nullptr; }
    talvano::Login* login() const { return window() ? window()->findChild<talvano::Login*>() : nullptr; }
    talvano::OperatorControl* panel() const {
        return window() ? window()->findChild<talvano::OperatorControl*>() : nullptr;
    }
    platform::ProviderContainer& container() const {
        return *instances.at(platform::mainWindowId)->container();
    }
    const talvano::TalvanoLocalizations& texts() const { return root()->localizations(); }
    // Views without a meta-object of their own: findChild cannot tell them.
    template <class T> T* find() const {
        for (QWidget* w : window()->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<T*>(w); found && found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    // The language row of the common settings page, shown.
    QComboBox* languageBox() {
        router()->navigate(QStringLiteral("/settings/common"));
        QComboBox* box = nullptr;
        waitUntil([&] {
            auto* page = find<talvano::CommonSettings>();
            box = page ? page->findChild<QComboBox*>() : nullptr;
            return box != nullptr;
        });
        return box;
    }

    // Chooses `lang` in the language row with the keyboard, as a user does: the combo box's
    // own signal writes the setting.
    void choose(const QString& lang) {
        QComboBox* box = languageBox();
        ASSERT_NE(box, nullptr);
        box->setFocus();
        const int index = box->findData(lang);
        ASSERT_GE(index, 0);
        QTest::keyClick(box, index > box->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_TRUE(waitUntil([&] { return texts().localeName() == lang; }));
        idle();
    }

    // The texts shown now that belong to the other language only.
    QStringList stale(const QString& lang) {
        const auto active = catalogueTexts(lang);
        const auto other =
            catalogueTexts(lang == QStringLiteral("en") ? QStringLiteral("ru") : QStringLiteral("en"));
        QStringList out;
        for (const QString& text : shownTexts(window())) {
            if (other.count(text) && !active.count(text)) {
                out << text;
            }
        }
        return out;
    }

    // Walks the screens of the route and collects, per screen, what is still in the other
    // language.
    QStringList staleOnEveryScreen(const QString& lang) {
        QStringList found;
        const auto look = [&](const QString& where) {
            idle();
            for (const QString& text : stale(lang)) {
                found << where + QStringLiteral(": ") + text;
            }
        };
        look(QStringLiteral("/settings/common"));
        for (const char* path : {"/settings", "/settings/audio", "/settings/codecs",
                                 "/settings/notifications", "/settings/about", "/"}) {
            router()->navigate(QString::fromLatin1(path));
            look(QString::fromLatin1(path));
        }
        // The home screen's two lists, chosen in its menu.
        auto* menu = find<talvano::Menu>();
        if (!menu) {
            found << QStringLiteral("no menu");
            return found;
        }
        QTest::mouseClick(&menu->historyIcon(), Qt::LeftButton);
        look(QStringLiteral("/ history"));
        QTest::mouseClick(&menu->contactsIcon(), Qt::LeftButton);
        look(QStringLiteral("/ contacts"));
        return found;
    }

    // The home screen's contact books, chosen in its menu.
    talvano::ContactTabs* showContacts() {
        router()->navigate(QStringLiteral("/"));
        idle();
        auto* menu = find<talvano::Menu>();
        if (!menu) {
            return nullptr;
        }
        QTest::mouseClick(&menu->contactsIcon(), Qt::LeftButton);
        talvano::Contacts* contacts = nullptr;
        waitUntil([&] {
            contacts = find<talvano::Contacts>();
            return contacts != nullptr;
        });
        return contacts ? contacts->tabs() : nullptr;
    }

    // The page of the open chat window, if one is open.
    talvano::ChatPage* chatPage() const {
        for (const platform::WindowId id : hub->windowIds()) {
            QWidget* shown = id == platform::mainWindowId ? nullptr : hub->window(id);
            if (auto* page = shown ? shown->findChild<talvano::ChatPage*>() : nullptr) {
                return page;
            }
        }
        return nullptr;
    }

    // Opens the chat with the colleague of that name as a user does: the users' book, every
    // group open, the row's menu and its chat entry. The chat window's page once it shows.
    talvano::ChatPage* openChatFromRow(const QString& name) {
        talvano::ContactTabs* tabs = showContacts();
        auto* book = tabs ? qobject_cast<talvano::ContactGroupsByType*>(tabs->view(0)) : nullptr;
        if (!book ||
            !waitUntil([&] { return book->shows() == talvano::ContactGroupsByType::Shows::book; }, 10000)) {
            return nullptr;
        }
        QTest::mouseClick(tabs->expandAllButton(), Qt::LeftButton);
        idle();
        talvano::ContactGroups* list = book->groups();
        int item = -1;
        for (int i = 0; i < list->itemCount() && item < 0; ++i) {
            if (list->tileAt(i) && list->tileAt(i)->contact().displayName == name) {
                item = i;
            }
        }
        if (item < 0) {
            return nullptr;
        }
        list->scrollToItem(item);
        idle();
        const QPoint at =
            list->partRect(item, {talvano::ContactTile::Part::header, -1}).topLeft() + QPoint(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
        QMenu* menu = list->openMenu();
        if (!menu) {
            return nullptr;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == texts().chat()) {
                action->trigger();
                break;
            }
        }
        menu->close();
        talvano::ChatPage* page = nullptr;
        waitUntil([&] {
            page = chatPage();
            return page && page->isVisible();
        });
        return page;
    }

    fakepbx::FakePbxServer server{[] {
        fakepbx::FakePbxOptions options;
        options.password = "Op-7c2!w";
        return options;
    }()};
    QString support;
    std::unique_ptr<ScriptedHost> browser;
    std::unique_ptr<platform::WindowHub> hub;
    std::map<platform::WindowId, talvano::AppInstance*> instances;
};

TEST_F(LanguageSwitchTest, AnOperatorSwitchesBothWaysAndEveryShownTextFollowsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Talvano"));
    EXPECT_EQ(panel()->status().text(), texts().operatorWwaitingForOperator());

    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(lang.toStdString());
        ASSERT_NO_FATAL_FAILURE(choose(lang));
        EXPECT_EQ(container().read(talvano::settingsProvider)->lang(), lang);
        EXPECT_EQ(window()->windowTitle(), texts().talvano());
        EXPECT_EQ(panel()->status().text(), texts().operatorWwaitingForOperator())
            << "the panel under the settings follows too";
        // The toolkit's own dialogs (file pickers, standard buttons) speak the language too.
        QDialogButtonBox standard(QDialogButtonBox::Cancel);
        EXPECT_EQ(standard.button(QDialogButtonBox::Cancel)->text(),
                  lang == QStringLiteral("ru") ? QStringLiteral("Отмена") : QStringLiteral("Cancel"));
        const QStringList left = staleOnEveryScreen(lang);
        EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
    }
}

// The chat and transfer windows speak Russian whatever the main window's language: a chat
// window opened from a contact row shows its page's Russian texts whole, under the title the
// main window gave it in its own language, and a switch of the main window either way leaves
// every one of them as it was.
TEST_F(LanguageSwitchTest, AnOpenChatWindowStaysWhollyRussianWhileTheMainWindowSwitches) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    const QString name = QStringLiteral("Иван Иванов");
    talvano::ChatPage* page = openChatFromRow(name);
    ASSERT_NE(page, nullptr);
    talvano::TalvanoLocalizations russian;
    russian.forWindow(talvano::TalvanoLocalizations::Window::secondary, std::nullopt);
    const auto english = catalogueTexts(QStringLiteral("en"));
    const auto russianOnly = catalogueTexts(QStringLiteral("ru"));
    const QString title = texts().chatWithName(name);
    const auto check = [&](const QStringList& shown) {
        EXPECT_EQ(page->window()->windowTitle().toStdString(), title.toStdString());
        EXPECT_EQ(page->title().toStdString(), russian.chatWithName(name).toStdString());
        EXPECT_TRUE(shown.contains(russian.youHaveNoMessagesFromName(name)))
            << shown.join(u" | ").toStdString();
        EXPECT_TRUE(shown.contains(russian.deleteChat())) << shown.join(u" | ").toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Сообщение"))) << "the input's placeholder";
        for (const QString& text : shown) {
            EXPECT_FALSE(english.count(text) && !russianOnly.count(text))
                << "English: " << text.toStdString();
        }
    };
    const QStringList opened = shownTexts(page->window());
    check(opened);

    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(lang.toStdString());
        ASSERT_NO_FATAL_FAILURE(choose(lang));
        ASSERT_EQ(chatPage(), page) << "the chat window stays open";
        const QStringList shown = shownTexts(page->window());
        check(shown);
        EXPECT_EQ(shown.join(u" | ").toStdString(), opened.join(u" | ").toStdString());
    }
}

// A four-digit online count shows whole on its tab in either language: its badge holds the
// digits and the tab holds the badge, in the language the program started in and after a switch.
TEST_F(LanguageSwitchTest, AFourDigitOnlineCountFitsItsTabInEitherLanguage) {
    server.editData([](fakepbx::FakePbxData& d) {
        const std::int64_t group = d.userGroups.front().id;
        for (int n = 0; n < 1007; ++n) {
            fakepbx::FakePbxUser u;
            u.id = 70000 + n;
            u.login = "many" + std::to_string(n);
            u.displayName = "Many " + std::to_string(n);
            u.pin = std::to_string(7000 + n);
            u.groupId = group;
            d.users.push_back(u);
        }
    });
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("ru")}) {
        SCOPED_TRACE(lang.toStdString());
        if (texts().localeName() != lang) {
            ASSERT_NO_FATAL_FAILURE(choose(lang));
        }
        talvano::ContactTabs* tabs = showContacts();
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabBar();
        QLabel* badge = tabs->onlineBadge();
        ASSERT_TRUE(waitUntil([&] { return badge->text() == QStringLiteral("1010"); }, 10000))
            << badge->text().toStdString();
        idle();
        EXPECT_EQ(bar->tabText(0), texts().contactsUsersTab());
        badge->ensurePolished();
        // The badge's style pads its text by 4 px on each side.
        EXPECT_LE(badge->fontMetrics().horizontalAdvance(badge->text()) + 8, badge->width())
            << "badge " << badge->width();
        const QRect tab = bar->tabRect(3);
        const QRect shown(badge->mapTo(bar, QPoint(0, 0)), badge->size());
        EXPECT_TRUE(tab.contains(shown))
            << "tab " << tab.x() << "+" << tab.width() << ", badge " << shown.x() << "+" << shown.width();
        EXPECT_TRUE(bar->rect().contains(tab))
            << "bar " << bar->width() << ", tab " << tab.x() << "+" << tab.width();
        QWidget* button = bar->tabButton(3, QTabBar::LeftSide);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(tab.contains(button->geometry()));
    }
}

// The call screen of the details pane, made once for the session, follows the language with the
// rest; the own-camera preview under it reads its label from the active catalogue.
TEST_F(LanguageSwitchTest, TheCallScreenFollowsTheLanguageAndItsPreviewLabelIsTheCataloguesText) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* menu = find<talvano::Menu>();
    ASSERT_NE(menu, nullptr);
    if (container().read(talvano::isDetailsPanelHidden)) {
        QTest::mouseClick(&menu->paneToggle(), Qt::LeftButton);
    }
    ASSERT_FALSE(container().read(talvano::isDetailsPanelHidden));
    auto& app = container().notifier(talvano::appStateControllerProvider);
    ASSERT_NE(
        app.placeCall(talvano::CallDetails::unknown(QStringLiteral("205"), qs(server.data().domainName))),
        QStringLiteral("-1"));
    parlokit::SelfCameraPreview* preview = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        preview = find<parlokit::SelfCameraPreview>();
        return preview && preview->placeholderLabel() && preview->placeholderLabel()->isVisible();
    }));
    // The colleague's phone rings and goes on ringing: the badge shows a text of the language.
    auto* badge = find<talvano::CallStateBadge>();
    ASSERT_NE(badge, nullptr);
    ASSERT_TRUE(waitUntil([&] { return badge->text() == texts().statusIncomingCall(); }));

    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(lang.toStdString());
        ASSERT_NO_FATAL_FAILURE(choose(lang));
        ASSERT_TRUE(waitUntil([&] {
            preview = find<parlokit::SelfCameraPreview>();
            return preview && preview->placeholderLabel() && preview->placeholderLabel()->isVisible();
        }));
        talvano::TalvanoLocalizations catalogue;
        catalogue.forWindow(talvano::TalvanoLocalizations::Window::main, lang);
        EXPECT_EQ(preview->placeholderLabel()->text(), catalogue.mixerMyCamera());
        EXPECT_EQ(find<talvano::CallStateBadge>()->text(), catalogue.statusIncomingCall());
        const QStringList left = stale(lang);
        EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
    }
}

} // namespace
