#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/models/contact_group.h"
#include "talvano/state/contact_search.h"

#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace talvano {

class ContactGroups;
class StaticTextMessage;

// The found groups of a book under the line that counts them, every group and row open and the
// search text highlighted. A new search text starts at the top of the list.
class ContactGroupsBySearch : public QWidget {
    Q_OBJECT
public:
    ContactGroupsBySearch(platform::ProviderContainer& container, bool subscriptionMode,
                          QWidget* parent = nullptr);

    void showResult(const QString& query, const QList<ContactGroup>& groups);
    QLabel* countLine() const { return _count; }
    ContactGroups* groups() const { return _groups; }

private:
    platform::ProviderContainer& _container;
    bool _subscriptionMode;
    QString _shownQuery;
    QLabel* _count;
    ContactGroups* _groups;
};

// One book's tab: the book while the search text is empty (spinner, error with Reload, or the
// groups), else the found groups under their count; a later search keeps the previous result
// shown until it is done. With subscription mode on, rows select subscriptions of the chosen kind.
class ContactGroupsByType : public QWidget {
    Q_OBJECT
public:
    enum class Shows { loading, error, book, search };

    ContactGroupsByType(platform::ProviderContainer& container, ContactType type, bool subscriptionMode,
                        QWidget* parent = nullptr);

    ContactType type() const { return _type; }
    Shows shows() const { return _shows; }
    // The list shown: the found groups while a search result is shown, else the book.
    ContactGroups* groups() const;
    QLabel* countLine() const { return _search->countLine(); }
    ContactGroupsBySearch* searchResult() const { return _search; }
    StaticTextMessage* errorMessage() const { return _error; }
    QWidget* reloadButton() const { return _reload; }
    QWidget* spinner() const { return _spinner; }

private:
    void refresh();

    platform::ProviderContainer& _container;
    ContactType _type;
    bool _subscriptionMode;
    Shows _shows = Shows::loading;
    QStackedWidget* _stack;
    QWidget* _spinner;
    QWidget* _errorPage;
    StaticTextMessage* _error;
    QWidget* _reload;
    ContactGroups* _book;
    ContactGroupsBySearch* _search;
    platform::ViewWatch _watch{this, _container};
};

// The favourites or the online users as contact rows; with a search text, the found ones
// under their count.
class FlatContacts : public QWidget {
    Q_OBJECT
public:
    enum class Kind { favourites, online };

    FlatContacts(platform::ProviderContainer& container, Kind kind, QWidget* parent = nullptr);

    ContactGroups* groups() const { return _groups; }
    QLabel* countLine() const { return _count; }

private:
    void refresh();

    platform::ProviderContainer& _container;
    Kind _kind;
    QString _shownQuery;
    QLabel* _count;
    ContactGroups* _groups;
    platform::ViewWatch _watch{this, _container};
};

class FavouriteContacts : public FlatContacts {
    Q_OBJECT
public:
    explicit FavouriteContacts(platform::ProviderContainer& container, QWidget* parent = nullptr)
        : FlatContacts(container, Kind::favourites, parent) {}
};

class OnlineContacts : public FlatContacts {
    Q_OBJECT
public:
    explicit OnlineContacts(platform::ProviderContainer& container, QWidget* parent = nullptr)
        : FlatContacts(container, Kind::online, parent) {}
};

// The five tabs over the users, domain and personal books, the online users and the
// favourites, with the expand-all toggle. A tab's view is made when it is first shown.
class ContactTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int tabCount = 5;

    explicit ContactTabs(platform::ProviderContainer& container, QWidget* parent = nullptr);

    QToolButton* expandAllButton() const { return _expandAll; }
    QTabBar* tabBar() const { return _tabs; }
    // The tab's view, made now if it was not yet.
    QWidget* view(int tab);
    QWidget* currentView() const;
    void setCurrentTab(int tab);
    QLabel* usersBadge() const { return _usersBadge; }
    QLabel* onlineBadge() const { return _onlineBadge; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTab(int tab);
    void retranslate();

    platform::ProviderContainer& _container;
    QToolButton* _expandAll;
    QTabBar* _tabs;
    QStackedWidget* _views;
    QWidget* _made[tabCount] = {};
    QLabel* _usersBadge = nullptr;
    QLabel* _onlineBadge = nullptr;
    platform::ViewWatch _watch{this, _container};
};

// The contacts page of the home screen.
class Contacts : public QWidget {
    Q_OBJECT
public:
    explicit Contacts(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ContactTabs* tabs() const { return _tabs; }

private:
    ContactTabs* _tabs;
};

} // namespace talvano
