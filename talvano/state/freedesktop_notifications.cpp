/*
 * Shows and closes desktop notifications by calling the freedesktop notification service over
 * D-Bus, and hands the user's actions back to a handler. getCapabilities has to succeed in opening
 * the bus first, since requests taken from the queue without a bus are dropped. Show and cancel
 * only queue a request; a single drain coroutine sends them one after another and waits for each
 * reply. Two maps tie the caller's ids to the server's ids, filled from replies and emptied on
 * closing, replacement or a change of server. Signals count only when they come from the recorded
 * owner of the service name.
 */
#include "talvano/state/freedesktop_notifications.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QUuid>
#include <QVariantMap>
#include <qcoro/qcorodbuspendingcall.h>

namespace talvano {

namespace {

constexpr const char* interfaceName = "org.freedesktop.Notifications";

// The freedesktop image hint: (width, height, rowstride, has alpha, bits per sample, channels, data).
QVariant imageData(const QImage& icon) {
    // Fixes the byte order to R, G, B, A on every platform, which is what the constants true, 8
    // and 4 below declare. An icon 16 pixels wide gives a row stride of 64 bytes.
    const QImage rgba = icon.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument argument;
    // The begin and end calls make the seven values one D-Bus structure; without them they would
    // be separate values. QByteArray copies the pixels, so the argument outlives the local image.
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                           static_cast<int>(rgba.sizeInBytes()));
    argument.endStructure();
    return QVariant::fromValue(argument);
}

} // namespace

// The random part keeps the connection name unique in the process: connecting under a name already
// in use would return that existing connection instead of a new one.
FreedesktopNotifications::FreedesktopNotifications(platform::Logger& log)
    : _log(log),
      _connectionName(QStringLiteral("talvano-notifications-") + QUuid::createUuid().toString(QUuid::Id128)) {
}

FreedesktopNotifications::~FreedesktopNotifications() {
    *_alive = false;
    // The watcher and the member copy go before the disconnect, because a connection is closed
    // only when the last reference to it is dropped.
    delete _watcher;
    if (_bus) {
        _bus.reset();
        QDBusConnection::disconnectFromBus(_connectionName);
    }
}

// Only stores its arguments and does not touch the bus, so true says nothing about whether a
// server is there.
bool FreedesktopNotifications::initialize(InitializationSettings settings, ResponseHandler handler) {
    _settings = std::move(settings);
    _handler = std::move(handler);
    return true;
}

// The first successful connection is kept, and later calls just ask the server again. `why` may be
// null; otherwise it must stay valid until the task ends, since it is also written after the wait.
QCoro::Task<FreedesktopNotifications::Capabilities> FreedesktopNotifications::getCapabilities(QString* why) {
    if (!_bus) {
        // A connection of this window's own: it follows the bus address of this start and goes
        // with the window.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, _connectionName);
        if (!bus.isConnected()) {
            if (why) {
                *why = QStringLiteral("no session bus: ") + bus.lastError().message();
            }
            // Frees the name, so that the next call makes a new attempt instead of getting the
            // failed connection back. _bus is still empty then, which leads that call into this
            // block again.
            QDBusConnection::disconnectFromBus(_connectionName);
            co_return Capabilities::failed;
        }
        // Once this is set the block is not entered again, so each signal is subscribed to once.
        _bus = bus;
        _watcher = new QDBusServiceWatcher(QString::fromLatin1(serviceName), bus,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &FreedesktopNotifications::onOwnerChanged);
        // Any sender: whether it is the server is checked per signal against the name's owner.
        bus.connect(QString(), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                    QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString, QDBusMessage)));
        bus.connect(QString(), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                    QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    }
    // The local copy keeps the flag readable when the object is destroyed during the wait; members
    // may be touched only after checking it.
    const auto alive = _alive;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interfaceName), QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = co_await _bus->asyncCall(call, callTimeoutMs);
    if (!*alive) {
        co_return Capabilities::failed;
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (why) {
            *why = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        }
        // Tells a desktop with nobody behind the service name from other errors, such as a
        // timeout.
        const bool missing =
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
        co_return missing ? Capabilities::noService : Capabilities::failed;
    }
    if (reply.signature() != QLatin1String("as")) {
        if (why) {
            *why = QStringLiteral("GetCapabilities answered with the signature \"") + reply.signature() +
                   QStringLiteral("\"");
        }
        co_return Capabilities::failed;
    }
    _capabilities = reply.arguments().value(0).toStringList();
    // The replier is the name's owner at this moment; the watcher follows later changes.
    _owner = reply.service();
    co_return Capabilities::ready;
}

// With a drain already running the request just waits its turn. That order matters: for show(7)
// followed by cancel(7), the cancel is handled after the reply has recorded the server's id for 7,
// and so finds it.
void FreedesktopNotifications::show(std::int64_t id, Details details, std::optional<std::int64_t> replaces) {
    _queue.push_back(Request{id, std::move(details), replaces});
    if (!_draining) {
        (void)drain(this, _alive);
    }
}

void FreedesktopNotifications::cancel(std::int64_t id) {
    // A request without details is what drain takes as a close.
    _queue.push_back(Request{id, std::nullopt, std::nullopt});
    if (!_draining) {
        (void)drain(this, _alive);
    }
}

QDBusMessage FreedesktopNotifications::notifyMessage(const Details& details, uint replacesServerId) const {
    // Names and texts from outside stay text: a server that reads markup gets them escaped.
    const bool markup = _capabilities.contains(QStringLiteral("body-markup"));
    // The list alternates key and label, for example "default", "Open", "accept", "Accept".
    QStringList actions;
    if (!_settings.defaultActionName.isEmpty()) {
        actions << QStringLiteral("default") << _settings.defaultActionName;
    }
    if (!details.actionKey.isEmpty()) {
        actions << details.actionKey << details.actionLabel;
    }
    QVariantMap hints;
    // The uchar makes this a D-Bus byte, the type the urgency hint is specified with; a plain int
    // would be sent as another type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(details.urgency)));
    if (!details.category.isEmpty()) {
        hints.insert(QStringLiteral("category"), details.category);
    }
    if (!details.soundName.isEmpty()) {
        hints.insert(QStringLiteral("sound-name"), details.soundName);
    }
    hints.insert(QStringLiteral("suppress-sound"), false);
    hints.insert(QStringLiteral("resident"), false);
    hints.insert(QStringLiteral("transient"), false);
    if (!details.icon.isNull()) {
        hints.insert(QStringLiteral("image-data"), imageData(details.icon));
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interfaceName), QStringLiteral("Notify"));
    // The order and types of these arguments are the signature of Notify. The empty string is the
    // icon name, as the picture travels in the hints.
    message << _settings.appName << replacesServerId << QString() << details.title
            << (markup ? details.body.toHtmlEscaped() : details.body) << actions << hints
            << static_cast<qint32>(details.timeoutMs);
    return message;
}

QCoro::Task<void> FreedesktopNotifications::drain(FreedesktopNotifications* self, std::weak_ptr<bool> alive) {
    self->_draining = true;
    while (!alive.expired() && !self->_queue.empty()) {
        Request request = std::move(self->_queue.front());
        self->_queue.pop_front();
        if (!self->_bus) {
            continue;
        }
        if (!request.details) {
            const auto it = self->_serverIdOf.find(request.id);
            if (it == self->_serverIdOf.end()) {
                continue;
            }
            // Copied first, because forgetting the id erases the entry `it` points to. Forgotten
            // before the call, so an action arriving during the wait is no longer passed on.
            const uint serverId = it->second;
            self->forgetServerId(serverId);
            QDBusMessage close = QDBusMessage::createMethodCall(
                QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                QString::fromLatin1(interfaceName), QStringLiteral("CloseNotification"));
            close << serverId;
            const QDBusMessage reply = co_await self->_bus->asyncCall(close, callTimeoutMs);
            if (alive.expired()) {
                co_return;
            }
            if (reply.type() == QDBusMessage::ErrorMessage) {
                self->_log.warning(QStringLiteral("notification %1 was not closed: %2")
                                       .arg(request.id)
                                       .arg(reply.errorName()));
            }
            continue;
        }
        // Zero asks for a new notification, which is also what happens when the one to replace is
        // already forgotten.
        uint replacesServerId = 0;
        if (request.replaces) {
            if (const auto it = self->_serverIdOf.find(*request.replaces); it != self->_serverIdOf.end()) {
                replacesServerId = it->second;
            }
        }
        const QDBusMessage reply = co_await self->_bus->asyncCall(
            self->notifyMessage(*request.details, replacesServerId), callTimeoutMs);
        if (alive.expired()) {
            co_return;
        }
        if (request.replaces) {
            // The earlier one is gone from the desktop either way: replaced, or left to expire.
            if (const auto it = self->_serverIdOf.find(*request.replaces); it != self->_serverIdOf.end()) {
                // Must come before the new entry is recorded, as a replacement normally keeps the
                // server's id. If 7 replaces 5 under server id 12, this drops 12 and 5, then 12
                // and 7 are stored; the other way round the new entry would be erased.
                self->forgetServerId(it->second);
            }
        }
        if (reply.type() == QDBusMessage::ErrorMessage || reply.signature() != QLatin1String("u")) {
            self->_log.error(QStringLiteral("notification %1 was not shown: %2 %3")
                                 .arg(request.id)
                                 .arg(reply.errorName(), reply.errorMessage()));
            continue;
        }
        const uint serverId = reply.arguments().value(0).toUInt();
        self->_byServerId[serverId] = Sent{request.id, request.details->payload};
        self->_serverIdOf[request.id] = serverId;
    }
    // Nothing suspends between the empty queue and this reset, so no request can slip in and be
    // left without a drain.
    if (!alive.expired()) {
        self->_draining = false;
    }
}

void FreedesktopNotifications::forgetServerId(uint serverId) {
    _byServerId.erase(serverId);
    // Matches on the server's id, so a caller's id shown again under a newer one keeps its newer
    // entry.
    std::erase_if(_serverIdOf, [serverId](const auto& entry) { return entry.second == serverId; });
}

bool FreedesktopNotifications::fromOwner(const QDBusMessage& message, const char* what) {
    // Signals carry the sender's unique bus name, such as ":1.42", which is why the owner is
    // stored in that form. While no owner is known, every signal is refused.
    if (!_owner.isEmpty() && message.service() == _owner) {
        return true;
    }
    _log.warning(QStringLiteral("notifications: %1 from %2, which is not the notification server; ignored")
                     .arg(QLatin1String(what), message.service()));
    return false;
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString& actionKey,
                                               const QDBusMessage& message) {
    if (!fromOwner(message, "an action")) {
        return;
    }
    const auto it = _byServerId.find(serverId);
    if (it == _byServerId.end()) {
        _log.warning(QStringLiteral("notifications: an action for notification %1, which this window did not "
                                    "send; ignored")
                         .arg(serverId));
        return;
    }
    // A copy, so the handler may show or cancel notifications without changing the response it is
    // reading. The entry stays until the notification is closed or replaced.
    const Response response{it->second.id, actionKey, it->second.payload};
    if (_handler) {
        _handler(response);
    }
}

void FreedesktopNotifications::onNotificationClosed(uint serverId, uint reason, const QDBusMessage& message) {
    (void)reason;
    if (fromOwner(message, "a closed notification")) {
        forgetServerId(serverId);
    }
}

void FreedesktopNotifications::onOwnerChanged(const QString& service, const QString& oldOwner,
                                              const QString& newOwner) {
    (void)service;
    (void)oldOwner;
    // Another server knows none of the ids of the one before.
    if (newOwner != _owner) {
        _byServerId.clear();
        _serverIdOf.clear();
    }
    _owner = newOwner;
}

} // namespace talvano
