/*
 * Turns unread counts into desktop notifications and leads a click on one back to its chat. init
 * has to run first: it takes the state out of loading, and showUnreadMessagesForChat works only
 * while the state is active. The records in notificationsForChatsProvider keep the last
 * notification of each chat, so that the next one can replace it and a cancel can find its id.
 * Each notification also carries its data as JSON, from which onResponse learns the contact to
 * open. A change of user withdraws everything recorded.
 */
#include "talvano/state/notification_center_notifier.h"

#include "platform/async/spawn.h"
#include "platform/json/json_text.h"
#include "talvano/icons/asset_resources.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/user_provider.h"

#include <QPainter>
#include <QSvgRenderer>

#include <exception>

namespace talvano {

namespace {

constexpr int iconSize = 64;

QImage messageIcon() {
    ensureAssetResources();
    // The renderer loads the picture in its constructor, so the resources have to be in place
    // before this line.
    QSvgRenderer renderer(assetResourcePath("assets/korvel/notification/message.svg"));
    QImage image(iconSize, iconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Filling it first means that an unreadable picture gives a
    // transparent icon instead of noise.
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        // The painter lives only in this block, so it has finished with the image before the image
        // is returned.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
}

// An unset variable arrives here as an empty text and is refused, and so is a value such as
// "disabled:".
bool usableBusAddress(const QByteArray& address) {
    return !address.isEmpty() && !address.contains("disabled");
}

} // namespace

void NotificationForChatsNotifier::addNotification(const QString& chatId,
                                                   const ChatNotification& notification) {
    // The map is changed as a copy and published whole through setState. A record the chat already
    // had is overwritten, which keeps one entry per chat.
    auto next = state();
    next.insert_or_assign(chatId, notification);
    setState(std::move(next));
}

void NotificationForChatsNotifier::removeNotificationForId(const QString& chatId) {
    // Without a record nothing is published, so listeners are not told of a change that did not
    // happen.
    if (state().count(chatId) == 0) {
        return;
    }
    auto next = state();
    next.erase(chatId);
    setState(std::move(next));
}

NotificationCenterNotifier::NotificationCenterNotifier(platform::Ref& ref)
    : StateNotifier(NotificationCenter{}), _ref(ref), _plugin(ref.read(localNotificationsPlugin)) {
    // The notifications of one user are not left for the next: what is shown goes at sign-in and
    // sign-out, and an action on it could only open a chat of the user before.
    ref.listen(userProvider, [this](const AppUser& previous, const AppUser& next) {
        // An update that leaves the user equal keeps the notifications on the desktop.
        if (!(previous == next)) {
            forgetAll();
        }
    });
}

// The flag is shared with init's coroutine and the response callback, which can outlive this
// object. Clearing it tells them not to touch the members any more.
NotificationCenterNotifier::~NotificationCenterNotifier() {
    *_alive = false;
}

QCoro::Task<void> NotificationCenterNotifier::init() {
    // A second call does nothing, even while the first still waits for the capabilities, because
    // the state has left loading before that wait. It also means that a failed start is not tried
    // again.
    if (state().state != NotificationCenterState::loading) {
        co_return;
    }
    // Held in the coroutine itself: after a co_await this object may be gone, and then _alive
    // could not be read through it.
    const auto alive = _alive;
    platform::Logger& log = _ref.logger();
    try {
#ifdef Q_OS_LINUX
        const auto texts = _ref.read(localizationsProvider);
        const bool initialized = _plugin->initialize(
            // A click on the body opens the chat as its button does.
            FreedesktopNotifications::InitializationSettings{texts->talvano(), texts->openChat()},
            [this, alive](const FreedesktopNotifications::Response& response) {
                if (*alive) {
                    onResponse(response);
                }
            });
        if (!initialized) {
            setState(state().copyWith(NotificationCenterState::error));
            co_return;
        }
        // The state is already active during the checks below, so unread messages can be shown
        // while the capability query is pending. A failed check then moves it to error or
        // notSupported.
        setState(state().copyWith(NotificationCenterState::active));
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!usableBusAddress(address)) {
            log.error(
                QStringLiteral("NotificationCenterNotifier: wrong DBUS_SESSION_BUS_ADDRESS variable: ") +
                QString::fromLocal8Bit(address));
            setState(state().copyWith(NotificationCenterState::error));
            co_return;
        }
        QString why;
        const auto outcome = co_await _plugin->getCapabilities(&why);
        // Must stay the first step after the wait, before any member is used.
        if (!*alive) {
            co_return;
        }
        // A desktop without a notification server counts as not supported; any other failed
        // outcome counts as an error.
        if (outcome == FreedesktopNotifications::Capabilities::noService) {
            log.error(QStringLiteral("NotificationCenterNotifier: no notification server: ") + why);
            setState(state().copyWith(NotificationCenterState::notSupported));
            co_return;
        }
        if (outcome != FreedesktopNotifications::Capabilities::ready) {
            log.error(QStringLiteral("NotificationCenterNotifier: ") + why);
            setState(state().copyWith(NotificationCenterState::error));
            co_return;
        }
        _capabilities = _plugin->capabilities();
        log.info(QStringLiteral("NotificationCenterNotifier: capabilities: ") +
                 _capabilities.join(QStringLiteral(", ")));
        // The user's setting decides the final state: switched on gives active, switched off gives
        // paused.
        pauseNotificationsCenter(!_ref.read(settingsProvider)->systemNotifications());
#else
        setState(state().copyWith(NotificationCenterState::notSupported));
#endif
    } catch (...) {
        // With the notifier gone the failure is dropped, since setState would act on a destroyed
        // object.
        if (*alive) {
            log.error(QStringLiteral("NotificationCenterNotifier: ") +
                      platform::exceptionText(std::current_exception()));
            setState(state().copyWith(NotificationCenterState::error));
        }
    }
}

// Unlike init, this leaves the state alone and passes a failure to the awaiting caller as an
// exception with the reason.
QCoro::Task<QStringList> NotificationCenterNotifier::getLinuxCapabilities() {
    QString why;
    const auto outcome = co_await _plugin->getCapabilities(&why);
    if (outcome != FreedesktopNotifications::Capabilities::ready) {
        throw std::runtime_error(why.toStdString());
    }
    co_return _plugin->capabilities();
}

// Pausing only stops new notifications. Those on the desktop and their records stay until they are
// cancelled or the user changes.
void NotificationCenterNotifier::pauseNotificationsCenter(bool paused) {
    setState(state().copyWith(paused ? NotificationCenterState::paused : NotificationCenterState::active));
}

QCoro::Task<void> NotificationCenterNotifier::showUnreadMessagesForChat(QString chatId, std::int64_t count) {
    if (state().state != NotificationCenterState::active) {
        co_return;
    }
    bool isNumber = false;
    // The contact map is keyed by number, so "42" is looked up as 42, while an id such as "42a" is
    // not a number and shows nothing.
    const std::int64_t contactId = chatId.toLongLong(&isNumber);
    if (!isNumber) {
        co_return;
    }
    const auto contacts = _ref.read(contactsByIdProvider, ContactType::domainUsers);
    const auto found = contacts.find(contactId);
    if (found == contacts.end()) {
        co_return;
    }
    auto& records = _ref.notifier(notificationsForChatsProvider);
    // Read before addNotification overwrites the record. If the chat shows id 4 and the counter is
    // 7, previous is 4, the new record holds 7 and the counter moves on to 8; a later cancel then
    // uses 7.
    std::optional<std::int64_t> previous;
    if (const auto it = records.state().find(chatId); it != records.state().end()) {
        // Replaced in place on the desktop, so the chat never shows two.
        previous = it->second.id;
    }
    const ChatNotification notification{_counter, count, chatId, found->second};
    records.addNotification(chatId, notification);
    ++_counter;

    const auto texts = _ref.read(localizationsProvider);
    FreedesktopNotifications::Details details;
    details.title = texts->unreadMessages();
    details.body = texts->youHaveUnreadcountMessagesFromChatWithName(count, found->second.displayName);
    // The payload holds the whole notification, so a click can be answered without looking at the
    // records.
    details.payload = platform::dumpJsonText(notificationDataToJson(NotificationData(notification)));
    // onResponse compares the action id with the literal "openChat", so this name and that literal
    // have to stay the same.
    details.actionKey = QString::fromLatin1(notificationActionTypeName(NotificationActionType::openChat));
    details.actionLabel = texts->openChat();
    details.icon = messageIcon();
    details.soundName = QStringLiteral("message-new-instant");
    details.category = QStringLiteral("im.received");
    details.timeoutMs = 25000;
    _plugin->show(notification.id, std::move(details), previous);
}

void NotificationCenterNotifier::cancelCallNotificationsForChatId(const QString& chatId) {
    auto& records = _ref.notifier(notificationsForChatsProvider);
    const auto it = records.state().find(chatId);
    if (it == records.state().end()) {
        return;
    }
    // The id is read through the iterator before the record goes, because removing it publishes a
    // new map.
    _plugin->cancel(it->second.id);
    records.removeNotificationForId(chatId);
}

void NotificationCenterNotifier::forgetAll() {
    auto& records = _ref.notifier(notificationsForChatsProvider);
    // The records are cleared once after the loop: removing them one by one would replace the map
    // while it is being walked.
    for (const auto& [chatId, notification] : records.state()) {
        _plugin->cancel(notification.id);
    }
    records.clear();
}

void NotificationCenterNotifier::onResponse(const FreedesktopNotifications::Response& response) {
    if (response.payload.isEmpty()) {
        return;
    }
    platform::Logger& log = _ref.logger();
    NotificationData data;
    try {
        data = notificationDataFromJson(platform::parseJson(response.payload));
    } catch (const std::exception& error) {
        log.error(QStringLiteral("NotificationCenterNotifier: a notification's payload cannot be read: ") +
                  QString::fromUtf8(error.what()));
        return;
    }
    if (const auto* chat = std::get_if<UnreadChatMessagesNotification>(&data)) {
        // "default" stands for a click on the body. Other action ids on a chat notification are
        // ignored without a log entry.
        if (response.actionId == QLatin1String("openChat") || response.actionId == QLatin1String("default")) {
            // This callback is no coroutine and cannot await showChat, so the task is handed to
            // spawn.
            platform::spawn(_ref.notifier(chatsProvider).showChat(chat->contact), log,
                            QStringLiteral("openChat"));
        }
        return;
    }
    // This window never shows a call notification: an answer or hang-up can only come from elsewhere.
    log.warning(QStringLiteral("NotificationCenterNotifier: an action on a call notification; ignored"));
}

} // namespace talvano
