/*
 * Builds the contacts pane: a tab bar over a stack of pages, each page made when its tab is first
 * shown. The pages watch shared providers for the search text, the expand flag, their contacts and
 * their search results; a change leads to refresh(), which reads the current values again and
 * hands a new set of arguments to a ContactGroups list. Grouped pages switch between separate
 * book, search, error and loading views, while flat pages use one list for both contacts and
 * results. The expand button only flips the shared flag, and its own sign follows that flag like
 * the pages do.
 */
#include "talvano/pages/contacts/contact_tabs.h"

#include "talvano/components/cube_grid_spinner.h"
#include "talvano/components/small_buttons.h"
#include "talvano/pages/contacts/contact_groups.h"
#include "talvano/pages/contacts/contact_paint.h"
#include "talvano/pages/contacts/star_button.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/contact_sources.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/styles/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace talvano {

namespace {

QLabel* countLabel(QWidget* parent, Design design) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("searchResultsCount"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setFixedHeight(24);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(palette::text.colorFor(design).name()));
    return label;
}

QLabel* badgeLabel(QWidget* parent, const QColor& color) {
    auto* badge = new QLabel(parent);
    badge->setAlignment(Qt::AlignCenter);
    badge->setTextFormat(Qt::PlainText);
    // The minimum width gives one-digit and two-digit counts a badge of the same shape; longer
    // counts can still widen it.
    badge->setMinimumWidth(26);
    badge->setFixedHeight(16);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 5px; "
                                        "font-size: 10px; font-weight: bold; padding: 0 4px; }")
                             .arg(color.name()));
    return badge;
}

} // namespace

// Creates all four views up front and puts them in one stack; refresh() later only chooses between
// them. The design and the texts are read once here, so the spinner and the error page keep the
// colours and the wording they were built with.
ContactGroupsByType::ContactGroupsByType(platform::ProviderContainer& container, ContactType type,
                                         bool subscriptionMode, QWidget* parent)
    : QWidget(parent), _container(container), _type(type), _subscriptionMode(subscriptionMode),
      _stack(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("contactGroupsByType"));
    const Design design = homeDesign(container);
    // The texts and icons are dereferenced below, so both must be available before a page of this
    // kind is made.
    const auto texts = container.read(localizationsProvider);
    const auto icons = container.read(iconStorageProvider);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);

    _spinner = new QWidget(_stack);
    auto* spinnerLayout = new QVBoxLayout(_spinner);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(new CubeGridSpinner(palette::primary.colorFor(design), 30, _spinner), 0,
                             Qt::AlignCenter);
    spinnerLayout->addStretch(1);
    _stack->addWidget(_spinner);

    _errorPage = new QWidget(_stack);
    auto* errorLayout = new QVBoxLayout(_errorPage);
    errorLayout->addStretch(1);
    _error = new StaticTextMessage(StaticTextMessage::Kind::error, texts->errorDataLoading(), icons->x16(),
                                   _errorPage);
    errorLayout->addWidget(_error, 0, Qt::AlignCenter);
    _reload = new ReloadButton(
        [this] {
            // Invalidates only the source that belongs to this page's type, so a failed load on
            // one tab does not disturb the other two.
            switch (_type) {
            case ContactType::domainUsers:
                _container.invalidate(domainUserContactGroupsProvider);
                break;
            case ContactType::domain:
                _container.invalidate(domainContactGroupsProvider);
                break;
            case ContactType::personal:
                _container.invalidate(personalContactGroupsProvider);
                break;
            default:
                break;
            }
        },
        icons->x16(), *texts, palette::primary.colorFor(design), _errorPage);
    _reload->setObjectName(QStringLiteral("contactsReload"));
    errorLayout->addWidget(_reload, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);
    _stack->addWidget(_errorPage);

    // The book and the found groups are lists of their own: clearing a search returns to the
    // book as it was left.
    _book = new ContactGroups(container, _stack);
    _stack->addWidget(_book);
    _search = new ContactGroupsBySearch(container, subscriptionMode, _stack);
    _stack->addWidget(_search);

    // The watches are registered after all the views exist, because refresh() uses every one of
    // them. Their callbacks ignore the value they are given and let refresh() read all sources
    // together, so the order in which the sources change does not matter.
    _watch.watch(searchQueryProvider, [this](const QString&) { refresh(); });
    _watch.watch(contactGroupsExpanded, [this](bool) { refresh(); });
    _watch.watch(contactGroupsSearchProvider(type), [this](const ContactSearchValue&) { refresh(); });
    _watch.watch(contactGroupsProvider(type),
                 [this](const platform::AsyncValue<QList<ContactGroup>>&) { refresh(); });
}

// Returns the list of the search while results are shown and the book in every other case,
// including loading and error, when the book is not the visible page.
ContactGroups* ContactGroupsByType::groups() const {
    return _shows == Shows::search ? _search->groups() : _book;
}

// Picks the view by priority: search results, then the book, then the error, then the spinner.
// _shows is set together with the stack's page, since groups() relies on the two agreeing.
void ContactGroupsByType::refresh() {
    const QString query = _container.read(searchQueryProvider);
    const ContactSearchValue search = _container.read(contactGroupsSearchProvider(_type));
    // A result wins even when the book itself is loading or has failed. An empty result is still a
    // value and shows a count of zero, while a search without any value yet leaves the book in
    // place. The test also guards the dereference below.
    if (!query.isEmpty() && search.hasValue()) {
        _shows = Shows::search;
        _search->showResult(query, *search.valueOrNull());
        _stack->setCurrentWidget(_search);
        return;
    }
    // No search text, or its first result is not there yet: the book.
    const auto book = _container.read(contactGroupsProvider(_type));
    // Data is tested before the error, so if a provider reports both, the contacts stay on screen.
    if (book.hasData()) {
        // The query is left at its default here: in the book there is no search text to pass on.
        ContactGroups::Args args;
        args.subscriptionMode = _subscriptionMode;
        args.groups = book.value();
        args.allOpen = _container.read(contactGroupsExpanded);
        _shows = Shows::book;
        _book->showGroups(std::move(args));
        _stack->setCurrentWidget(_book);
    } else if (book.hasError()) {
        // Reached only without data; the page offers the reload button.
        _shows = Shows::error;
        _stack->setCurrentWidget(_errorPage);
    } else {
        _shows = Shows::loading;
        _stack->setCurrentWidget(_spinner);
    }
}

namespace {
// The "N found" line over the list of groups, as the search and the flat tabs show them.
std::pair<QLabel*, ContactGroups*> countOverGroups(QWidget* self, platform::ProviderContainer& container) {
    auto* layout = new QVBoxLayout(self);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* count = countLabel(self, homeDesign(container));
    layout->addWidget(count);
    auto* groups = new ContactGroups(container, self);
    layout->addWidget(groups, 1);
    return {count, groups};
}
} // namespace

ContactGroupsBySearch::ContactGroupsBySearch(platform::ProviderContainer& container, bool subscriptionMode,
                                             QWidget* parent)
    : QWidget(parent), _container(container), _subscriptionMode(subscriptionMode) {
    setObjectName(QStringLiteral("contactGroupsBySearch"));
    std::tie(_count, _groups) = countOverGroups(this, container);
}

// Called by ContactGroupsByType::refresh() with a query that is not empty. It may be called
// repeatedly for the same query, for instance when the results or the expand flag change.
void ContactGroupsBySearch::showResult(const QString& query, const QList<ContactGroup>& groups) {
    const auto texts = _container.read(localizationsProvider);
    // Counts the groups, not the contacts in them: two groups of five contacts give 2.
    _count->setText(texts->contactsSearchResultsCount(static_cast<int>(groups.size())));
    ContactGroups::Args args;
    args.subscriptionMode = _subscriptionMode;
    args.groups = groups;
    args.query = query;
    // Found groups are open whatever the expand flag says.
    args.allOpen = true;
    _groups->showGroups(std::move(args));
    // Only a changed query goes back to the top. Going from "an" to "ann" scrolls up, while new
    // results for "ann" keep the reader's place. The list is filled first, so the scroll applies
    // to the new content.
    if (query != _shownQuery) {
        _groups->verticalScrollBar()->setValue(0);
        _shownQuery = query;
    }
}

// One class serves both flat lists; the kind decides the object name and which pair of providers
// is watched and read.
FlatContacts::FlatContacts(platform::ProviderContainer& container, Kind kind, QWidget* parent)
    : QWidget(parent), _container(container), _kind(kind) {
    setObjectName(kind == Kind::favourites ? QStringLiteral("favouriteContacts")
                                           : QStringLiteral("onlineContacts"));
    std::tie(_count, _groups) = countOverGroups(this, container);
    _watch.watch(searchQueryProvider, [this](const QString&) { refresh(); });
    _watch.watch(contactGroupsExpanded, [this](bool) { refresh(); });
    // Only the providers of this kind are watched, so a change in the online contacts does not
    // rebuild the favourites. This choice has to match the one in refresh().
    if (kind == Kind::favourites) {
        _watch.watch(allFavsProvider, [this](const QList<Contact>&) { refresh(); });
        _watch.watch(favContactsSearchProvider, [this](const ContactSearchValue&) { refresh(); });
    } else {
        _watch.watch(onlineContactsProvider, [this](const QList<Contact>&) { refresh(); });
        _watch.watch(onlineContactsSearchProvider, [this](const ContactSearchValue&) { refresh(); });
    }
}

// Fills the single list either with all contacts of this kind or, during a search, with the found
// ones.
void FlatContacts::refresh() {
    const QString query = _container.read(searchQueryProvider);
    ContactGroups::Args args;
    // This list has no groups to open, so the flag goes to rowsExpanded instead of the allOpen
    // used by the grouped pages.
    args.rowsExpanded = _container.read(contactGroupsExpanded);
    QList<Contact> contacts;
    if (query.isEmpty()) {
        contacts = _kind == Kind::favourites ? _container.read(allFavsProvider)
                                             : _container.read(onlineContactsProvider);
        _count->hide();
    } else {
        const ContactSearchValue found = _kind == Kind::favourites
                                             ? _container.read(favContactsSearchProvider)
                                             : _container.read(onlineContactsSearchProvider);
        // The found contacts come wrapped in a group, and only the first group is read. Without a
        // value yet, or without groups, the list is empty and the count says zero; unlike the
        // grouped pages, this one does not keep the full list while it waits.
        if (const auto* groups = found.valueOrNull(); groups && !groups->isEmpty()) {
            contacts = groups->front().contacts;
        }
        args.query = query;
        // Here the contacts are counted, not the groups. It has to happen before the list is moved
        // into args below.
        _count->setText(_container.read(localizationsProvider)
                            ->contactsSearchResultsCount(static_cast<int>(contacts.size())));
        _count->show();
    }
    args.contacts = std::move(contacts);
    _groups->showGroups(std::move(args));
    if (query != _shownQuery) {
        // A new search starts at the top.
        if (!query.isEmpty()) {
            _groups->verticalScrollBar()->setValue(0);
        }
        // Clearing the search stores the empty query without scrolling. The same text searched
        // again therefore counts as new and starts at the top.
        _shownQuery = query;
    }
}

// Builds the bar and the empty stack, then connects and watches, and finally opens the first tab.
// The steps depend on each other: tabs must exist before they get texts or pictures, and the stack
// must have its holders before a page can be shown.
ContactTabs::ContactTabs(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _expandAll(new QToolButton(this)), _tabs(new QTabBar(this)),
      _views(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("contactTabs"));
    const Design design = homeDesign(container);
    const auto texts = container.read(localizationsProvider);
    const auto icons = container.read(iconStorageProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 0, 0, 0);
    top->setSpacing(2);
    _expandAll->setObjectName(QStringLiteral("expandAll"));
    _expandAll->setAutoRaise(true);
    _expandAll->setFixedSize(28, 28);
    _expandAll->setCursor(Qt::PointingHandCursor);
    _expandAll->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 18px; color: %1; }")
                                  .arg(palette::text.colorFor(design).name()));
    // Only flips the shared flag. The sign on the button changes through the watch below, so it
    // stays right when something else sets the flag.
    connect(_expandAll, &QToolButton::clicked, this, [this] {
        auto& expanded = _container.notifier(contactGroupsExpanded);
        expanded.setState(!expanded.state());
    });
    top->addWidget(_expandAll);
    _tabs->setObjectName(QStringLiteral("contactTabBar"));
    _tabs->setUsesScrollButtons(true);
    _tabs->setExpanding(false);
    _tabs->setDrawBase(false);
    _tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 6px 10px; color: %1; border: none; "
                       "border-bottom: 2px solid transparent; }"
                       "QTabBar::tab:selected { border-bottom: 2px solid %2; }")
            .arg(palette::text.colorFor(design).name(), palette::primary.colorFor(design).name()));
    // The tabs start without text. The first three get theirs from retranslate(), which needs them
    // to exist, as QTabBar ignores a text for an index it does not have; the online and star tabs
    // show pictures instead.
    for (int i = 0; i < tabCount; ++i) {
        _tabs->addTab(QString());
    }
    retranslate();
    _usersBadge = badgeLabel(_tabs, QColor::fromRgba(0xFFF86167));
    _usersBadge->setObjectName(QStringLiteral("usersTabBadge"));
    _tabs->setTabButton(0, QTabBar::RightSide, _usersBadge);
    // The online tab: the group picture in green with the count, always shown.
    auto* online = new QWidget(_tabs);
    auto* onlineRow = new QHBoxLayout(online);
    onlineRow->setContentsMargins(0, 0, 0, 0);
    onlineRow->setSpacing(3);
    auto* onlineIcon = new QLabel(online);
    // Without installed icons the tab shows the count alone.
    if (icons && icons->isInstalled()) {
        onlineIcon->setPixmap(
            cachedPicture(icons->x16().mainMenuUserGroup(), QColor::fromRgba(0xFF69E0A0), QSize(16, 16)));
    }
    onlineRow->addWidget(onlineIcon);
    _onlineBadge = badgeLabel(online, QColor::fromRgba(0xFFAAAAAA));
    _onlineBadge->setObjectName(QStringLiteral("onlineTabBadge"));
    onlineRow->addWidget(_onlineBadge);
    // Lets clicks on the picture and the badge through to the tab bar, so that they select the
    // tab.
    online->setAttribute(Qt::WA_TransparentForMouseEvents);
    _tabs->setTabButton(3, QTabBar::LeftSide, online);
    auto* star = new StarButton(
        {.size = 22, .color = QColor::fromRgba(0xFFFFA556), .value = true, .onChanged = {}}, _tabs);
    // The star is a mere picture here: it has no change handler, and a click on it is meant for
    // the tab beneath.
    star->setIgnoresPointer(true);
    _tabs->setTabButton(4, QTabBar::LeftSide, star);
    top->addWidget(_tabs, 1);
    column->addLayout(top);
    // An empty holder for each tab keeps stack index and tab index equal from the start. Opening
    // tab 3 before tabs 1 and 2 still fills and shows holder 3.
    for (int i = 0; i < tabCount; ++i) {
        auto* holder = new QWidget(_views);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        _views->addWidget(holder);
    }
    column->addWidget(_views, 1);
    // Connected only after the tabs and holders are in place: QTabBar already reports a current
    // tab when the first one is added, and at that moment the stack was still empty. The first
    // page is therefore opened by hand at the end.
    connect(_tabs, &QTabBar::currentChanged, this, &ContactTabs::showTab);

    _watch.watch(contactGroupsExpanded, [this](bool expanded) {
        _expandAll->setText(expanded ? QStringLiteral("\u2212") : QStringLiteral("+"));
    });
    _watch.watch(
        chatsProvider, [](const ChatStorageState& chats) { return chats.unreadMessagesCount(); },
        [this](std::int64_t unread) {
            _usersBadge->setText(QString::number(unread));
            // Hidden at zero, unlike the online badge, which also shows a 0.
            _usersBadge->setVisible(unread >= 1);
        });
    // The callback keeps a pointer to the online widget, which is a child of the tab bar and so
    // lives as long as the bar does.
    _watch.watch(
        onlineContactsProvider, [](const QList<Contact>& online) { return static_cast<int>(online.size()); },
        [this, online](int count) {
            _onlineBadge->setText(QString::number(count));
            // The tab takes the size of its picture as it was: it is measured again for the
            // new count, so that no digit is cut off.
            online->adjustSize();
            // The text stays empty; setting it makes QTabBar lay out its tabs again.
            _tabs->setTabText(3, QString());
        });
    showTab(0);
}

// Runs once during construction and again on each language change. It touches only the three tabs
// that have words.
void ContactTabs::retranslate() {
    const auto texts = _container.read(localizationsProvider);
    _tabs->setTabText(0, texts->contactsUsersTab());
    _tabs->setTabText(1, texts->contactsDomainTab());
    _tabs->setTabText(2, texts->contactsPersonalTab());
}

void ContactTabs::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    // The base class still has to see the event, whatever its type.
    QWidget::changeEvent(event);
}

// Returns the page of a tab and makes it on the first request, so tabs nobody opens build no lists
// and register no watches. Later calls return the same page, with its scroll position and search
// state. An index outside the tabs gives nullptr.
QWidget* ContactTabs::view(int tab) {
    if (tab < 0 || tab >= tabCount) {
        return nullptr;
    }
    if (!_made[tab]) {
        QWidget* holder = _views->widget(tab);
        switch (tab) {
        case 0:
            _made[tab] = new ContactGroupsByType(_container, ContactType::domainUsers, false, holder);
            break;
        case 1:
            _made[tab] = new ContactGroupsByType(_container, ContactType::domain, false, holder);
            break;
        case 2:
            _made[tab] = new ContactGroupsByType(_container, ContactType::personal, false, holder);
            break;
        case 3:
            _made[tab] = new OnlineContacts(_container, holder);
            break;
        // Tab 4, the one with the star, ends up here.
        default:
            _made[tab] = new FavouriteContacts(_container, holder);
            break;
        }
        // The holder is already the page's parent and so owns it; the layout makes the page fill
        // the holder.
        holder->layout()->addWidget(_made[tab]);
    }
    return _made[tab];
}

// The page exists already, because showTab() has run for each tab that became current, including
// the first.
QWidget* ContactTabs::currentView() const {
    return _made[_tabs->currentIndex()];
}

// Goes through the tab bar, whose currentChanged signal then runs showTab(). Choosing the tab that
// is already current emits nothing and changes nothing.
void ContactTabs::setCurrentTab(int tab) {
    _tabs->setCurrentIndex(tab);
}

// Makes the page before the stack switches to it, so the user does not land on an empty holder.
// The returned pointer is not needed here.
void ContactTabs::showTab(int tab) {
    (void)view(tab);
    _views->setCurrentIndex(tab);
}

// A thin frame around the tabs, without margins, so that they fill the whole pane.
Contacts::Contacts(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _tabs(new ContactTabs(container, this)) {
    setObjectName(QStringLiteral("contacts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_tabs);
}

} // namespace talvano
