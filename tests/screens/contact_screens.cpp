// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "contact_screens.h"
#include "main_window_container.h"

#include "fixtures/fake_pbx/demo_domain.h"
#include "platform/state/state.h"
#include "talvano/main/main_home_pane_slots.h"
#include "talvano/pages/contacts/contact_groups.h"
#include "talvano/pages/contacts/contact_tabs.h"
#include "talvano/pages/home/home.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/contact_sources.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/user_provider.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace screens {

namespace {

// Has its whole state from construction on: online and ready for calls, without a sign-in or an
// engine start. Pages that read the provider find it so at their first build.
class ShownAppState : public talvano::AppStateNotifier {
public:
    explicit ShownAppState(platform::Ref& ref) : AppStateNotifier(ref) {
        talvano::AppState state;
        state.appPresence = talvano::AppPresence{QStringLiteral("Online"), nullptr};
        state.readyForCalls = true;
        setState(std::move(state));
    }
};

// What the books answer: `data` delivers all three, `loading` leaves the providers as they are,
// and `usersFail` fails the users book alone while both address books still arrive.
enum class Books { data, loading, usersFail };

// Keeps the order of the list and gives an empty vector for an empty one. T needs a static
// `fromJson`; what that throws passes on to the caller.
template <class T> std::vector<T> decoded(const nlohmann::ordered_json& list) {
    std::vector<T> out;
    for (const auto& entry : list) {
        out.push_back(T::fromJson(entry));
    }
    return out;
}

// The demo domain's books as the PBX would deliver them (a smaller domain than the demo's).
const fakepbx::FakePbxData& demoData() {
    // Built at the first use and kept for the whole process, so later screens show the same
    // domain, with times relative to that first moment.
    static const fakepbx::FakePbxData data =
        fakepbx::DemoDomain::build("screens", QDateTime::currentDateTimeUtc(), 36);
    return data;
}

// A coroutine on both paths, so the exception is not thrown at the caller: it is stored in the
// task and comes out where the task is awaited, like a failed request.
QCoro::Task<std::vector<pbxrest::ContactUsersGroup>> usersBook(bool fail) {
    if (fail) {
        throw std::runtime_error("the PBX answered 500");
    }
    co_return decoded<pbxrest::ContactUsersGroup>(demoData().contactUsersGroups());
}

// The list is taken by value, so the coroutine holds its own copy and does not depend on the
// caller's JSON.
QCoro::Task<std::vector<pbxrest::AddressGroup>> addressBook(nlohmann::ordered_json list) {
    co_return decoded<pbxrest::AddressGroup>(list);
}

talvano::ContactTabs* tabsOf(talvano::Home* home) {
    return home->listPane()->findChild<talvano::ContactTabs*>();
}

// Lets queued work and the search worker finish (bounded).
void settleUntil(const std::function<bool()>& done) {
    // Returns as soon as the condition holds, or after 3 s without telling which. A condition that
    // is always false therefore waits the full 3 s, which some screens use where there is no state
    // to ask for.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The home screen of the demo's user with the contacts in its list pane.
talvano::Home* contactsHome(ScreenContext& context, Books books, const QString& query = {}) {
    pbxrest::User settings;
    settings.pin = QStringLiteral("101");
    std::vector<platform::Override> overrides;
    overrides.push_back(talvano::langCodeProvider.overrideWithValue(std::optional<QString>(context.lang)));
    overrides.push_back(
        talvano::userSettingsProvider.overrideWithValue(std::optional<pbxrest::User>(settings)));
    overrides.push_back(talvano::homePaneSlotsProvider.overrideWithValue(talvano::mainHomePaneSlots()));
    overrides.push_back(talvano::appStateControllerProvider.overrideWith(
        [](platform::Ref& ref) { return std::make_unique<ShownAppState>(ref); }));
    // The flag is copied into the lambda below, since the provider calls it after this block has
    // ended.
    if (books != Books::loading) {
        // Without these the books wait for their second, which never passes here.
        const bool fail = books == Books::usersFail;
        overrides.push_back(talvano::domainUserContactGroupsProvider.overrideWith(
            [fail](platform::Ref&) { return usersBook(fail); }));
        overrides.push_back(talvano::domainContactGroupsProvider.overrideWith(
            [](platform::Ref&) { return addressBook(demoData().domainContacts); }));
        overrides.push_back(talvano::personalContactGroupsProvider.overrideWith(
            [](platform::Ref&) { return addressBook(demoData().personalContacts.at(201)); }));
    }
    // The overrides are complete before the container is made, and the session is set before the
    // home screen is built, so its first build sees the signed-in user.
    auto container = mainWindowContainer(context, overrides);
    auto session = std::make_shared<talvano::AuthorizationData>();
    session->userName = QStringLiteral("demo");
    session->userDisplayName = QStringLiteral("Alex Morgan");
    session->domainName = QString::fromLatin1(fakepbx::DemoDomain::domainName);
    container->notifier(talvano::authorizationDataProvider).setState(session);
    (void)container->read(talvano::appStateControllerProvider);
    auto& searchText = container->notifier(talvano::searchQueryProvider);
    auto* layout = new QVBoxLayout(context.window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* home = new talvano::Home(*container, {}, context.window);
    layout->addWidget(home);
    // The home screen must be built before the container is moved away. Qt deletes children in the
    // order they were added, so the holder, made last, lets go of the container after the home
    // screen is gone.
    new WindowContainerHolder(std::move(container), context.window);
    if (!query.isEmpty()) {
        // A search reads the books once per text, as a user types it after they have arrived.
        settleUntil([home] {
            // A missing view ends the wait at once; otherwise the query is held back until the
            // users book is shown.
            auto* tabs = tabsOf(home);
            auto* view = tabs ? qobject_cast<talvano::ContactGroupsByType*>(tabs->view(0)) : nullptr;
            return !view || view->shows() == talvano::ContactGroupsByType::Shows::book;
        });
        searchText.setState(query);
    }
    return home;
}

// For the tabs with grouped books, 0 to 2. Expanding is asked for before the wait, and the wait
// then runs until that tab shows its book. Without tabs the home screen stays as built.
void bookTab(ScreenContext& context, int tab, bool expandAll) {
    auto* home = contactsHome(context, Books::data);
    auto* tabs = tabsOf(home);
    if (!tabs) {
        return;
    }
    tabs->setCurrentTab(tab);
    if (expandAll) {
        tabs->expandAllButton()->click();
    }
    settleUntil([tabs, tab] {
        auto* view = qobject_cast<talvano::ContactGroupsByType*>(tabs->view(tab));
        return !view || view->shows() == talvano::ContactGroupsByType::Shows::book;
    });
}

} // namespace

platform::Override demoUsersBook() {
    return talvano::domainUserContactGroupsProvider.overrideWith([](platform::Ref&) { return usersBook(false); });
}

void contactsUsersScreen(ScreenContext& context) {
    bookTab(context, 0, false);
}

void contactsDomainScreen(ScreenContext& context) {
    bookTab(context, 1, true);
}

void contactsPersonalScreen(ScreenContext& context) {
    bookTab(context, 2, true);
}

void contactsOnlineScreen(ScreenContext& context) {
    auto* home = contactsHome(context, Books::data);
    if (auto* tabs = tabsOf(home)) {
        tabs->setCurrentTab(3);
        // Never true, so this is a plain wait of 3 s for the online list to fill.
        settleUntil([] { return false; });
    }
}

void contactsFavouritesEmptyScreen(ScreenContext& context) {
    auto* home = contactsHome(context, Books::data);
    if (auto* tabs = tabsOf(home)) {
        tabs->setCurrentTab(4);
    }
}

void contactsLoadingScreen(ScreenContext& context) {
    (void)contactsHome(context, Books::loading);
}

void contactsErrorScreen(ScreenContext& context) {
    // Only the users book fails, and tab 0 shows it, so the wait looks for the error there.
    auto* home = contactsHome(context, Books::usersFail);
    if (auto* tabs = tabsOf(home)) {
        settleUntil([tabs] {
            auto* view = qobject_cast<talvano::ContactGroupsByType*>(tabs->view(0));
            return view->shows() == talvano::ContactGroupsByType::Shows::error;
        });
    }
}

void contactsSearchingScreen(ScreenContext& context) {
    auto* home = contactsHome(context, Books::data, QStringLiteral("ан"));
    if (auto* tabs = tabsOf(home)) {
        settleUntil([tabs] {
            auto* view = qobject_cast<talvano::ContactGroupsByType*>(tabs->view(0));
            return view->shows() == talvano::ContactGroupsByType::Shows::search;
        });
    }
}

namespace {

// The query is already set when `contactsHome` returns, so only the results remain to be waited
// for. On tab 0 the wait ends when the view shows the search; tab 3 has no grouped view and takes
// the full 3 s.
void searchScreen(ScreenContext& context, const QString& query, int tab = 0) {
    auto* home = contactsHome(context, Books::data, query);
    auto* tabs = tabsOf(home);
    if (!tabs) {
        return;
    }
    tabs->setCurrentTab(tab);
    context.window->show();
    settleUntil([tabs, tab] {
        if (auto* view = qobject_cast<talvano::ContactGroupsByType*>(tabs->view(tab))) {
            return view->shows() == talvano::ContactGroupsByType::Shows::search;
        }
        return false; // a flat list: the time bound
    });
}

} // namespace

void contactsSearchNumberScreen(ScreenContext& context) {
    searchScreen(context, QStringLiteral("+79990001102"));
}

void contactsSearchDigitsScreen(ScreenContext& context) {
    // The last five digits of the number searched for in the screen above, +79990001102, so the
    // match lies at the end of the number.
    searchScreen(context, QStringLiteral("01102"));
}

void contactsSearchNameScreen(ScreenContext& context) {
    searchScreen(context, QStringLiteral("Anna Andersen"));
}

void contactsSearchOnlineScreen(ScreenContext& context) {
    searchScreen(context, QStringLiteral("ан"), 3);
}

// Works in steps that build on each other: expand the groups, wait for the book, show the window,
// open a row, then ask for its menu. Positions are read only after the waits, when the rows have
// their final place.
void contactsRowMenuScreen(ScreenContext& context) {
    auto* home = contactsHome(context, Books::data);
    auto* tabs = tabsOf(home);
    if (!tabs) {
        return;
    }
    tabs->expandAllButton()->click();
    auto* view = qobject_cast<talvano::ContactGroupsByType*>(tabs->view(0));
    settleUntil([view] { return view->shows() == talvano::ContactGroupsByType::Shows::book; });
    context.window->show();
    settleUntil([] { return false; });
    auto* list = view->groups();
    // The first colleague with a mobile number, opened, with the menu of its header.
    int row = -1;
    // Stops at the first hit, as `row` is then no longer negative. Rows without a contact tile
    // give null and are passed over.
    for (int i = 0; i < list->itemCount() && row < 0; ++i) {
        if (list->tileAt(i) && !list->tileAt(i)->contact().numbers.isEmpty()) {
            row = i;
        }
    }
    if (row < 0) {
        return;
    }
    list->setRowOpen(row, true);
    list->scrollToItem(row);
    settleUntil([] { return false; });
    // In viewport coordinates, 60 px right of and 12 px below the header's corner: a header at (0,
    // 200) gives (60, 212).
    const QPoint at =
        list->partRect(row, {talvano::ContactTile::Part::header, -1}).topLeft() + QPoint(60, 12);
    // Sent to the viewport, whose coordinates `at` uses; the global position is given as well, as
    // a real right click would.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
    settleUntil([list] { return list->openMenu() && list->openMenu()->isVisible(); });
    if (QMenu* menu = list->openMenu()) {
        // The menu is a window of its own: its picture is laid over the page where it opened.
        auto* picture = new QLabel(context.window);
        picture->setPixmap(menu->grab());
        picture->move(list->viewport()->mapTo(context.window, at));
        picture->adjustSize();
        picture->show();
        picture->raise();
        // Closed only after it has been grabbed and its position used; the label keeps the picture
        // and belongs to the window.
        menu->close();
    }
}

} // namespace screens
