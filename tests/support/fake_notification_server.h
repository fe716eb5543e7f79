#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace testsupport {

// A desktop notification server of our own on a connection of its own: it owns
// "org.freedesktop.Notifications", records every Notify and CloseNotification as it came (with
// the call's signature) and emits ActionInvoked on request, from its own connection or from
// another one that does not own the name.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notified {
        QString signature;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        QString imageDataSignature; // of the "image-data" hint, when there is one
        int expireTimeout = 0;
        uint id = 0; // what the server answered
    };

    // Connects to the session bus at `address` and takes the name; `capabilities` is what it
    // answers; with `failCapabilities`, GetCapabilities answers an error.
    FakeNotificationServer(const QString& address, QStringList capabilities, bool failCapabilities = false);
    ~FakeNotificationServer() override;

    bool ready() const { return _ready; }
    QString uniqueName() const { return _bus.baseService(); }
    const std::vector<Notified>& notified() const { return _notified; }
    const std::vector<uint>& closed() const { return _closed; }

    void emitActionInvoked(uint id, const QString& key);
    // The same signal, sent by a connection that does not own the name.
    void emitActionInvokedFromAnotherConnection(uint id, const QString& key);
    void emitNotificationClosed(uint id, uint reason);

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    QString _connectionName;
    QString _otherName;
    QDBusConnection _bus;
    QStringList _capabilities;
    bool _failCapabilities = false;
    bool _ready = false;
    uint _nextId = 1;
    std::vector<Notified> _notified;
    std::vector<uint> _closed;
};

} // namespace testsupport
