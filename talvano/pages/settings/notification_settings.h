#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/state/sip_notification_type.h"

#include <QWidget>

#include <set>

class QLabel;
class QTabBar;

namespace talvano {

// One subscription kind's choice: the count line against the kind's limit, the shared
// search field and the domain users' book in selection mode. Every change of the kind's
// subscription set is written to the box "user_subs" under the user's full id, "_" and
// the kind's name.
class NotificationTab : public QWidget {
public:
    NotificationTab(platform::ProviderContainer& container, SipNotificationType type,
                    QWidget* parent = nullptr);

    QLabel* countLine() const { return _count; }
    // The embedded contact screens' parts; none while they are not there.
    QWidget* searchField() const { return _search; }
    QWidget* contactList() const { return _contacts; }

private:
    void showCount(const std::set<QString>& subscribed);
    void onSubscriptions(const std::set<QString>& subscribed);

    platform::ProviderContainer& _container;
    SipNotificationType _type;
    QLabel* _count;
    QWidget* _search = nullptr;
    QWidget* _contacts = nullptr;
    platform::ViewWatch _watch;
    platform::Subscription _changes;
    // The set's holder of this session; a sign-out or a change of user makes a new one.
    const void* _buddies = nullptr;
};

// "/settings/notifications": the users whose presence the signed-in user follows.
class NotificationSettings : public QWidget {
public:
    explicit NotificationSettings(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ~NotificationSettings() override;

    QTabBar* tabBar() const { return _tabs; }
    NotificationTab* presenceTab() const { return _presence; }
    void tabChanged(int index);

private:
    platform::ProviderContainer& _container;
    QTabBar* _tabs;
    NotificationTab* _presence;
};

} // namespace talvano
