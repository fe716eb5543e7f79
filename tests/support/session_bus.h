#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace testsupport {

// A private D-Bus session bus for one test program: its own dbus-daemon on a socket in a fresh
// folder, with no activatable services (nothing on this machine is started behind the test's
// back). Started, it is the process's DBUS_SESSION_BUS_ADDRESS; stopped, the old value is back.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // False (and `why`) when the daemon does not come up within a few seconds.
    bool start(QString* why);
    void stop();
    QString address() const { return _address; }
    QString folder() const { return _folder; }

private:
    QString _folder;
    QString _address;
    QByteArray _previous;
    bool _hadPrevious = false;
    std::unique_ptr<QProcess> _daemon;
};

} // namespace testsupport
