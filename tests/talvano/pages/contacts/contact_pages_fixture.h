/*
 * Starts the application for each test with its own folder, test data and replaced hooks, and
 * offers the means to work its contact lists. SetUp brings the main window's instance up; showHome
 * must then be called before the pane pointers are used, since it signs in, registers the account
 * and builds the screen. The helpers act through mouse and menu events on the list's viewport and
 * let the event loop run before they return. TearDown takes things apart in the opposite order:
 * widgets, session, application, engine.
 */
#pragma once

// The home screen as the running application composes it (the main window's AppInstance and
// its pane slots), signed in to the fake PBX over HTTPS, with the engine stand-in behind calls.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "pbxrest/vats_api/sign_in_models.h"
#include "platform/store/key_file_provider.h"
#include "platform/windows/window_hub.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/components/animations.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/chat_window_start.h"
#include "talvano/pages/contacts/contact_groups.h"
#include "talvano/pages/contacts/contact_tabs.h"
#include "talvano/pages/contacts/search_number.h"
#include "talvano/pages/home/home.h"
#include "talvano/pages/settings/settings_services.h"
#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/localizations_provider.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace contactpages {

using json = nlohmann::ordered_json;

// Registration has no delay and a called number rings after 10 ms, so tests get their calls
// quickly and end them with hangUpAll.
inline const char* const scenario = R"(
engine:
  waitTimeoutMs: 10
registration:
  delayMs: 0
farEnds:
  default: {action: ring, ringAfterMs: 10}
)";

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

class ContactPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        parlosim_reset();
        // The lists' sliding groups and rows still take their time, which is why settle is needed
        // below.
        talvano::setInstantAnimations(true);
        // Edited before the application signs in, so the first books it loads hold this contact.
        // The tests rely on its extension 25, which is dialled with a star, and on its "other"
        // number, which is dialled as SIP text.
        server.editData([](fakepbx::FakePbxData& d) {
            // A personal contact with an extension, an "other" number and an e-mail that
            // holds query characters.
            d.personalContacts[57] = json::array(
                {{{"id", 501},
                  {"name", "Мои контакты"},
                  {"ownerType", "usergroup"},
                  {"contacts", json::array({{{"id", 9003},
                                             {"groupId", 501},
                                             {"name", "Кира Пинова"},
                                             {"pin", 25},
                                             {"position", ""},
                                             {"email", "kira?cc=x&y#z@example.org"},
                                             {"numbers", json::array({{{"id", 14},
                                                                       {"number", "+70001112233"},
                                                                       {"numberType", "other"}}})}}})}}});
        });
        auto hooks = std::make_shared<talvano::AppHooks>();
        hooks->applicationSupport = testsupport::freshDir(QStringLiteral("contactpages"));
        hooks->storeKeys = [](const talvano::AppData& folders, platform::Logger& log) {
            return std::make_unique<platform::KeyFileProvider>(folders.appData + QStringLiteral("/keys/k"),
                                                               log);
        };
        // A request to exit does nothing here; the test process has to live on.
        hooks->exit = [](int) {};
        // The connection runs over HTTPS to the local server, so the application has to be given
        // that server's certificate authority to accept it.
        hooks->pbxCaCertificate = server.caCertificate();
        hooks->pbxHost = qs(server.endpoint());
        // Lets a test open a chat: the new window then appears as a further entry in instances.
        hooks->subWindows[talvano::WindowType::chat] = talvano::prepareChatWindow;
        // The desktop's own services, but for its file picker: it answers with pickedFile.
        talvano::DesktopServices desktop = talvano::systemDesktopServices();
        // pickedFile is copied when the picker is called, not when the answer is delivered, so a
        // test must set it before it chooses the menu entry.
        desktop.chooseFile = [this](QWidget* parent, const QString&,
                                    std::function<void(std::optional<QString>)> done) {
            pickerParents.push_back(parent);
            // Later, as a dialog answers.
            QTimer::singleShot(0, [done, answer = pickedFile] { done(answer); });
        };
        // The hooks receive a copy of desktop, so the picker has to be replaced before this line.
        hooks->desktop = desktop;
        // The home screen is what is under test; the shell around it stays bare.
        hooks->rootView = [](const talvano::RootViewContext& context) -> QWidget* {
            if (context.page) {
                return context.page;
            }
            return new QWidget(context.window);
        };
        hub = testsupport::appHub(hooks, instances);
        hub->startMain({QStringLiteral("talvano")});
        // count comes first because instances[0] on a missing key would insert a null pointer and
        // then follow it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return instances.count(0) && instances[0]->started(); }, 5000));
        // The scenario goes into the application data folder of the running instance, known only
        // after the start, and must be there before showHome starts the engine.
        ASSERT_TRUE(testsupport::writeEngineScenario(main().engineInstance()->appStorage.appData, scenario));
        container().notifier(talvano::endpointProvider).setState(qs(server.endpoint()));
    }

    // The window goes first because its widgets work on the container that dies with the hub.
    // Clearing the authorization ends the session, and drain lets what follows from it run while
    // the application still exists. The check on instances covers a SetUp that failed before the
    // main window came up.
    void TearDown() override {
        delete window;
        window = nullptr;
        if (instances.count(0)) {
            container().notifier(talvano::authorizationDataProvider).setState(nullptr);
        }
        drain();
        hub.reset();
        testsupport::resetEngineStandIn();
    }

    talvano::AppInstance& main() { return *instances.at(0); }
    platform::ProviderContainer& container() { return *main().container(); }
    talvano::AppStateNotifier& app() { return container().notifier(talvano::appStateControllerProvider); }
    talvano::ChatsNotifier& chats() { return container().notifier(talvano::chatsProvider); }

    // Handling one event may post others, so three rounds are run; a result that comes from a
    // worker or a timer still needs a bounded wait.
    static void drain() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Signed in as demo, the engine started and the account registered; the home screen shown
    // in a 425 x 900 window with the contacts in its list pane.
    void showHome() {
        const auto answer =
            testsupport::runTask(container()
                                     .read(talvano::apiProvider)
                                     ->auth(qs(server.data().domainName), QStringLiteral("demo"),
                                            qs(server.password()), QString(), std::nullopt, true));
        // Storing the answer's tokens is what signs the application in; the request alone changes
        // nothing in its state.
        container()
            .notifier(talvano::authorizationDataProvider)
            .setState(std::make_shared<talvano::AuthorizationData>(talvano::AuthorizationData::fromSignIn(
                answer.token, answer.refreshToken, qs(server.password()))));
        ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
        // Starts from the engine's template for SIP accounts, so only the user and the host need
        // to be filled in.
        parlokit::StringMap details =
            parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
        details[QStringLiteral("Account.username")] = QStringLiteral("demo");
        details[QStringLiteral("Account.hostname")] = qs(server.data().domainName);
        container().notifier(parlokit::appConfStateProvider).addAccount(details);
        parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
        // Registration is answered later, so this waits for up to 5 s; the tests place calls as
        // soon as this method returns.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return container()
                           .read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId())
                           .state == QLatin1String("REGISTERED");
            },
            5000));
        // The window owns the home screen and everything below it. Deleting it in TearDown also
        // ends home, contacts and search, which are plain pointers into that tree.
        window = new QWidget;
        window->resize(425, 900);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        home = new talvano::Home(
            container(), [](const QString&) {}, window);
        layout->addWidget(home);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        drain();
        contacts = home->listPane()->findChild<talvano::Contacts*>();
        // findChild looks only below the object it is called on, so a pane that is itself the
        // wanted widget needs the cast. The search pane is handled the same way, in the other
        // order.
        if (!contacts) {
            contacts = dynamic_cast<talvano::Contacts*>(home->listPane());
        }
        ASSERT_NE(contacts, nullptr) << "the list pane holds the contact book screens";
        search = dynamic_cast<talvano::SearchNumber*>(home->searchPane());
        if (!search) {
            search = home->searchPane()->findChild<talvano::SearchNumber*>();
        }
        ASSERT_NE(search, nullptr) << "the search pane holds the number search field";
    }

    talvano::ContactTabs& tabs() { return *contacts->tabs(); }
    // Switches the visible tab as a side effect, so a list obtained earlier from another tab must
    // be fetched again before it is clicked. Tabs 0 to 2 hold grouped books; for the flat ones, 3
    // and 4, the cast gives null.
    talvano::ContactGroupsByType* book(int tab) {
        tabs().setCurrentTab(tab);
        drain();
        return qobject_cast<talvano::ContactGroupsByType*>(tabs().view(tab));
    }
    talvano::FlatContacts* flat(int tab) {
        tabs().setCurrentTab(tab);
        drain();
        return qobject_cast<talvano::FlatContacts*>(tabs().view(tab));
    }

    // Waits (bounded; the books are asked for 1 s after sign-in) until the tab shows `shows`.
    bool waitShows(int tab, talvano::ContactGroupsByType::Shows shows) {
        auto* view = book(tab);
        return view && QTest::qWaitFor([&] { return view->shows() == shows; }, 10000);
    }

    // The item of the contact or group named so in the list, -1 when it is not listed.
    static int itemNamed(talvano::ContactGroups& list, const QString& name) {
        // Rows of closed groups are items too, with no height, so an index found here does not
        // mean that the row can be seen. The first match wins, and the index holds only as long as
        // the list is not rebuilt.
        for (int i = 0; i < list.itemCount(); ++i) {
            if (list.tileAt(i) && list.tileAt(i)->contact().displayName == name) {
                return i;
            }
            if (list.groupAt(i) && list.groupAt(i)->displayName == name) {
                return i;
            }
        }
        return -1;
    }

    static void click(talvano::ContactGroups& list, const QRect& rect) {
        // The list answers with an empty rectangle for a part it does not show. Stopping here
        // keeps the click from landing on an unrelated point.
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        drain();
        settle(list);
    }
    // Waits until an opened or closed group or row has finished sliding.
    static void settle(talvano::ContactGroups& list) {
        // Waits for 1 s at most, 100 rounds of 10 ms, and then fails if the list is still sliding.
        for (int i = 0; i < 100 && list.isExpanding(); ++i) {
            QTest::qWait(10);
        }
        ASSERT_FALSE(list.isExpanding());
    }
    static void clickPart(talvano::ContactGroups& list, int item, talvano::ContactTile::Hit part) {
        // Scrolling comes before partRect is asked, since the rectangle is in viewport coordinates
        // and changes with the scroll position.
        list.scrollToItem(item);
        click(list, list.partRect(item, part));
    }
    // A secondary click; the entries of the menu it opens ("" for none opened).
    static QStringList menuAt(talvano::ContactGroups& list, const QPoint& at) {
        // A menu left open by an earlier click would be taken for the answer to this one, so it is
        // closed first.
        if (list.openMenu()) {
            list.openMenu()->close();
            drain();
        }
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &event);
        drain();
        QStringList out;
        if (QMenu* menu = list.openMenu()) {
            for (QAction* action : menu->actions()) {
                // A disabled entry is marked in the returned text, so one comparison covers both
                // the entries and whether they can be chosen.
                out << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            }
            menu->close();
            drain();
        }
        return out;
    }
    // A secondary click, then the entry of that text in the menu it opens; false without one.
    static bool chooseInMenu(talvano::ContactGroups& list, const QPoint& at, const QString& entry) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &event);
        drain();
        QMenu* menu = list.openMenu();
        if (!menu) {
            return false;
        }
        for (QAction* action : menu->actions()) {
            // A disabled entry counts as absent, so the result is false both when the text is
            // missing and when it cannot be chosen.
            if (action->text() == entry && action->isEnabled()) {
                action->trigger();
                menu->close();
                drain();
                return true;
            }
        }
        menu->close();
        drain();
        return false;
    }

    // The number and kind of the newest call the engine was asked to place.
    std::optional<talvano::CallNumber> lastCallNumber() {
        drain();
        // On a loaded machine the engine may take a few turns of the loop to report the call.
        (void)QTest::qWaitFor(
            [&] { return !container().read(parlokit::appCallStateProvider).activeCalls.isEmpty(); }, 3000);
        // The wait ends as soon as any call is active, so an older call still in the list could be
        // returned in place of the new one. Tests therefore use hangUpAll between calls. Without
        // any call the result is empty after 3 s.
        const QStringList active = container().read(parlokit::appCallStateProvider).activeCalls;
        if (active.isEmpty()) {
            return std::nullopt;
        }
        return container().read(talvano::callDetailsProvider(active.last())).number;
    }
    void hangUpAll() {
        for (const QString& id : container().read(parlokit::appCallStateProvider).activeCalls) {
            (void)parlokit::CallController::hangUp(parlokit::fixedAccountId(), id);
        }
        // Hanging up is only a request; waiting for the empty list keeps the ended calls out of
        // the next step.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return container().read(parlokit::appCallStateProvider).activeCalls.isEmpty(); }, 5000));
    }

    // Declared first and thus destroyed last, so the server outlives the application that talks to
    // it even when TearDown has not reset the hub.
    fakepbx::FakePbxServer server;
    std::unique_ptr<platform::WindowHub> hub;
    // Keyed by window id, with 0 for the main window. The pointers are not owned here.
    std::map<platform::WindowId, talvano::AppInstance*> instances;
    QWidget* window = nullptr;
    talvano::Home* home = nullptr;
    talvano::Contacts* contacts = nullptr;
    talvano::SearchNumber* search = nullptr;
    // The file picker's callers and its next answer (none: cancelled).
    std::vector<QWidget*> pickerParents;
    std::optional<QString> pickedFile;
};

} // namespace contactpages
