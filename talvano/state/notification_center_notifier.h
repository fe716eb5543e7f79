#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/notification_data.h"
#include "talvano/state/freedesktop_notifications.h"
#include "talvano/state/notification_center.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>

namespace talvano {

using ChatNotification = UnreadChatMessagesNotification;

// The notification shown for each chat, by chat id.
class NotificationForChatsNotifier : public platform::StateNotifier<std::map<QString, ChatNotification>> {
public:
    NotificationForChatsNotifier() : StateNotifier({}) {}
    void addNotification(const QString& chatId, const ChatNotification& notification);
    void removeNotificationForId(const QString& chatId);
    void clear() { setState({}); }
};

inline const platform::NotifierProvider<NotificationForChatsNotifier> notificationsForChatsProvider{
    "notificationsForChatsProvider",
    [](platform::Ref&) { return std::make_unique<NotificationForChatsNotifier>(); }};

// The desktop's notification service of the main window.
inline const platform::Provider<std::shared_ptr<FreedesktopNotifications>> localNotificationsPlugin{
    "localNotificationsPlugin",
    [](platform::Ref& ref) { return std::make_shared<FreedesktopNotifications>(ref.logger()); }};

// Desktop notifications for chats with unread messages, in the main window.
class NotificationCenterNotifier : public platform::StateNotifier<NotificationCenter> {
public:
    explicit NotificationCenterNotifier(platform::Ref& ref);
    ~NotificationCenterNotifier() override;

    // Only in state loading.
    QCoro::Task<void> init();
    // Called with the chat's new unread count (above 0); shows or replaces the chat's notification.
    QCoro::Task<void> showUnreadMessagesForChat(QString chatId, std::int64_t count);
    void cancelCallNotificationsForChatId(const QString& chatId);
    void pauseNotificationsCenter(bool paused);
    QCoro::Task<QStringList> getLinuxCapabilities();

    std::int64_t counter() const { return _counter; }
    const QStringList& capabilities() const { return _capabilities; }

private:
    void onResponse(const FreedesktopNotifications::Response& response);
    void forgetAll();

    platform::Ref& _ref;
    std::shared_ptr<FreedesktopNotifications> _plugin;
    std::int64_t _counter = 0;
    QStringList _capabilities;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

inline const platform::NotifierProvider<NotificationCenterNotifier> notificationCenterControllerProvider{
    "notificationCenterControllerProvider",
    [](platform::Ref& ref) { return std::make_unique<NotificationCenterNotifier>(ref); }};

} // namespace talvano
