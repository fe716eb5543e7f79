/*
 * Plays the desktop's notification service on a test bus, so that a client's calls can be
 * inspected and its signal handling driven by hand. Calls arrive as D-Bus slots and are written
 * into lists the test reads; signals leave only when the test asks for them. Two connections are
 * opened: one owns the service name and answers, the other exists to send a signal from a foreign
 * sender. A test should check ready() first, since a failed setup is reported only there.
 */
#include "support/fake_notification_server.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QUuid>

namespace testsupport {

namespace {

constexpr const char* path = "/org/freedesktop/Notifications";
// Serves both as the bus name to own and as the interface of the signals.
constexpr const char* interface = "org.freedesktop.Notifications";

// Qt hands back the existing connection when a name is used again, so the random suffix keeps
// several servers in one process apart.
QString uniqueConnectionName(const char* stem) {
    return QString::fromLatin1(stem) + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

FakeNotificationServer::FakeNotificationServer(const QString& address, QStringList capabilities,
                                               bool failCapabilities)
    : _connectionName(uniqueConnectionName("fake-notifyd-")), _otherName(uniqueConnectionName("fake-other-")),
      _bus(QDBusConnection::connectToBus(address, _connectionName)), _capabilities(std::move(capabilities)),
      _failCapabilities(failCapabilities) {
    QDBusConnection::connectToBus(address, _otherName);
    // The object is registered before the name is taken, so a client that sees the name finds the
    // object behind it. The chain stops at the first failure and leaves _ready false.
    _ready = _bus.isConnected() &&
             _bus.registerObject(QString::fromLatin1(path), this, QDBusConnection::ExportAllSlots) &&
             _bus.registerService(QString::fromLatin1(interface));
}

FakeNotificationServer::~FakeNotificationServer() {
    _bus.unregisterService(QString::fromLatin1(interface));
    _bus.unregisterObject(QString::fromLatin1(path));
    QDBusConnection::disconnectFromBus(_connectionName);
    QDBusConnection::disconnectFromBus(_otherName);
}

QStringList FakeNotificationServer::GetCapabilities() {
    if (_failCapabilities) {
        // Once the error reply is sent, Qt ignores the returned value; the empty list only
        // satisfies the signature.
        sendErrorReply(QDBusError::Failed, QStringLiteral("the fake server is told to fail"));
        return {};
    }
    return _capabilities;
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expireTimeout) {
    // message() is valid only while a D-Bus call is being handled, so calling this slot directly
    // won't work.
    Notified one{message().signature(), appName, replacesId, appIcon, summary, body, actions, hints, {},
                 expireTimeout,         0};
    // A D-Bus structure inside a variant map arrives undecoded as a QDBusArgument, so its
    // signature can still be read. Without such a hint the field stays empty.
    if (const auto image = hints.value(QStringLiteral("image-data")); image.canConvert<QDBusArgument>()) {
        one.imageDataSignature = image.value<QDBusArgument>().currentSignature();
    }
    // A replacement keeps its id and uses up no new one: calls with replacesId 0, 1, 0 answer 1,
    // 1, 2. Each call still adds its own entry.
    one.id = replacesId != 0 ? replacesId : _nextId++;
    _notified.push_back(one);
    return one.id;
}

// Only records the id; NotificationClosed is not sent until the test emits it.
void FakeNotificationServer::CloseNotification(uint id) {
    _closed.push_back(id);
}

// The reference parameters become further output values, so the reply carries four strings, the
// returned name first.
QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                     QString& specVersion) {
    vendor = QStringLiteral("talvano-tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationServer::emitActionInvoked(uint id, const QString& key) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("ActionInvoked"));
    signal << id << key;
    _bus.send(signal);
}

void FakeNotificationServer::emitActionInvokedFromAnotherConnection(uint id, const QString& key) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("ActionInvoked"));
    signal << id << key;
    // Looks up the second connection by the name it was opened under. Path, interface and
    // arguments equal those of the owner's signal; only the sender differs.
    QDBusConnection(_otherName).send(signal);
}

void FakeNotificationServer::emitNotificationClosed(uint id, uint reason) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("NotificationClosed"));
    signal << id << reason;
    _bus.send(signal);
}

} // namespace testsupport
