/*
 * Lets the user choose the domain users to subscribe to and keeps that choice for each account.
 * The contact list and search sit in a NotificationTab, which follows the subscription set for its
 * type twice: a watch renews the count, and a listener writes each changed set to the user's box.
 * The surrounding page holds the tab bar and, once shown, resets the shared kind and search text,
 * which live in providers and so outlast the page.
 */
#include "talvano/pages/settings/notification_settings.h"

#include "talvano/l10n/talvano_localizations.h"
#include "talvano/pages/contacts/contact_tabs.h"
#include "talvano/pages/contacts/search_number.h"
#include "talvano/pages/settings/settings_services.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/notification_tab_provider.h"
#include "talvano/state/sign_in_boxes.h"
#include "talvano/state/user_provider.h"

#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace talvano {

NotificationTab::NotificationTab(platform::ProviderContainer& container, SipNotificationType type,
                                 QWidget* parent)
    : QWidget(parent), _container(container), _type(type), _count(new QLabel(this)), _watch(this, container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(8);
    _count->setObjectName(QStringLiteral("subscriptionCount"));
    column->addWidget(_count);
    _search = new SearchNumber(container, this);
    column->addWidget(_search);
    _contacts = new ContactGroupsByType(container, ContactType::domainUsers, true, this);
    column->addWidget(_contacts, 1);
    _watch.watch(buddyStorageProvider(type),
                 [this](const std::set<QString>& subscribed) { showCount(subscribed); });
    // Only changes are written: opening the page rewrites nothing.
    _buddies = &container.notifier(buddyStorageProvider(type));
    // The listener is given the former and the new set; only the new one matters, as the whole set
    // is stored each time.
    _changes = container.listen(
        buddyStorageProvider(type),
        [this](const std::set<QString>&, const std::set<QString>& now) { onSubscriptions(now); });
}

void NotificationTab::showCount(const std::set<QString>& subscribed) {
    const auto texts = _container.read(localizationsProvider);
    const int limit = subscriptionLimit(_type);
    const int chosen = static_cast<int>(subscribed.size());
    _count->setText(texts->subsSettingsChosenStats(chosen, limit));
    // The colour changes on reaching the limit, not on passing it: with a limit of 10, a count of
    // 9 is grey and 10 is red.
    _count->setStyleSheet(chosen >= limit ? QStringLiteral("color: #CD3C14;")
                                          : QStringLiteral("color: #AAAAAA;"));
}

void NotificationTab::onSubscriptions(const std::set<QString>& subscribed) {
    // The notifier's address tells sessions apart: a different object means that the provider was
    // made anew. Without this check the fresh empty set would overwrite the stored choice.
    if (auto* now = &_container.notifier(buddyStorageProvider(_type)); now != _buddies) {
        // A new session's empty set, not a choice made here: nothing to store.
        _buddies = now;
        return;
    }
    platform::Box* box = _container.read(userSubsBoxProvider);
    // Without an open box the choice still counts on screen but is not stored.
    if (box == nullptr) {
        return;
    }
    // Copied from a std::set, so the list is sorted and free of duplicates. An empty set is stored
    // as an empty list, which keeps the removal of the last user.
    platform::StoreValue::List list;
    for (const QString& who : subscribed) {
        list.emplace_back(who);
    }
    // The account and the kind both go into the key, so accounts and kinds do not overwrite each
    // other: id A and kind B give A_B.
    const QString key =
        _container.read(userProvider).fullId() + QStringLiteral("_") + sipNotificationTypeName(_type);
    // A failed write is only logged; the set in memory stays as chosen.
    if (!box->put(platform::StoreKey(key), platform::StoreValue(std::move(list)))) {
        _container.logger().error(QStringLiteral("Subscriptions: the chosen users could not be stored"));
    }
}

NotificationSettings::NotificationSettings(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _tabs(new QTabBar(this)) {
    const auto texts = container.read(localizationsProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _tabs->setObjectName(QStringLiteral("subscriptionTabs"));
    // Adding the first tab makes QTabBar emit currentChanged; the signal is connected further
    // down, so this does not reach tabChanged.
    _tabs->addTab(texts->presence());
    _tabs->setExpanding(true);
    column->addWidget(_tabs);
    _presence = new NotificationTab(container, SipNotificationType::presence, this);
    column->addWidget(_presence, 1);
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { tabChanged(index); });
    // After the first frame: the kind and the search start afresh.
    platform::ProviderContainer* c = &container;
    // The page is the timer's context, so nothing is reset if it is destroyed before the event
    // loop runs.
    QTimer::singleShot(0, this, [c] {
        c->notifier(notificationTabProvider).setState(SipNotificationType::presence);
        c->notifier(searchQueryProvider).setState(QString());
    });
}

NotificationSettings::~NotificationSettings() {
    // The tab bar is a child and is destroyed later, by the QWidget base. Cutting the connection
    // here keeps a late signal from calling tabChanged on a page already half destroyed.
    disconnect(_tabs, nullptr, this, nullptr);
}

void NotificationSettings::tabChanged(int index) {
    // Index 0 is presence; every other index counts as dialog, including the -1 that QTabBar
    // reports when it has no current tab.
    _container.notifier(notificationTabProvider)
        .setState(index == 0 ? SipNotificationType::presence : SipNotificationType::dialog);
}

} // namespace talvano
