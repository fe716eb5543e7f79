#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/log/logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace talvano {

// The desktop's notification server ("org.freedesktop.Notifications" on the session bus) as
// this window's local-notifications service. It keeps every notification's payload here (the
// server never sees it) and hands back an action only when the signal comes from the server
// that owns the name at that moment and names a notification sent from here.
class FreedesktopNotifications final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr int callTimeoutMs = 5000;

    struct InitializationSettings {
        QString appName;
        QString defaultActionName; // the label of the body's own action ("default")
    };
    // One notification as it is sent.
    struct Details {
        QString title;
        QString body; // plain text; escaped here when the server reads markup
        QString payload;
        QString actionKey;
        QString actionLabel;
        QImage icon;
        QString soundName;
        QString category;
        std::uint8_t urgency = 1; // normal
        std::int32_t timeoutMs = -1;
    };
    struct Response {
        std::int64_t id = 0;
        QString actionId;
        QString payload;
    };
    using ResponseHandler = std::function<void(const Response&)>;

    enum class Capabilities { ready, noService, failed };

    explicit FreedesktopNotifications(platform::Logger& log);
    ~FreedesktopNotifications() override;

    bool initialize(InitializationSettings settings, ResponseHandler handler);
    // Connects to the session bus and asks the server what it can do; `why` says what failed.
    QCoro::Task<Capabilities> getCapabilities(QString* why);
    const QStringList& capabilities() const { return _capabilities; }
    QString owner() const { return _owner; }

    // Shows the notification under `id`; with `replaces`, in place of that earlier one.
    // Calls go out one at a time, in order, so a replacement always knows the server's id.
    void show(std::int64_t id, Details details, std::optional<std::int64_t> replaces = std::nullopt);
    void cancel(std::int64_t id);

private slots:
    void onActionInvoked(uint serverId, const QString& actionKey, const QDBusMessage& message);
    void onNotificationClosed(uint serverId, uint reason, const QDBusMessage& message);
    void onOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    struct Request {
        std::int64_t id = 0;
        std::optional<Details> details; // none: close it
        std::optional<std::int64_t> replaces;
    };
    struct Sent {
        std::int64_t id = 0;
        QString payload;
    };
    static QCoro::Task<void> drain(FreedesktopNotifications* self, std::weak_ptr<bool> alive);
    bool fromOwner(const QDBusMessage& message, const char* what);
    QDBusMessage notifyMessage(const Details& details, uint replacesServerId) const;
    void forgetServerId(uint serverId);

    platform::Logger& _log;
    QString _connectionName;
    std::optional<QDBusConnection> _bus;
    QDBusServiceWatcher* _watcher = nullptr;
    InitializationSettings _settings;
    ResponseHandler _handler;
    QStringList _capabilities;
    QString _owner;
    std::deque<Request> _queue;
    bool _draining = false;
    std::map<uint, Sent> _byServerId;
    std::map<std::int64_t, uint> _serverIdOf;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace talvano
