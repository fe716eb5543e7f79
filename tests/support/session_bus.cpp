#include "support/session_bus.h"

#include "support/test_env.h"

#include <QFile>

namespace testsupport {

SessionBus::SessionBus()
    : _folder(freshDir(QStringLiteral("bus"))), _previous(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
      _hadPrevious(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {}

SessionBus::~SessionBus() {
    stop();
}

bool SessionBus::start(QString* why) {
    const QString config = _folder + QStringLiteral("/session.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write ") + config;
        return false;
    }
    // No <servicedir>: a name nobody owns stays unowned.
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:path=%1/socket</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
            .arg(_folder)
            .toUtf8());
    file.close();
    _daemon = std::make_unique<QProcess>();
    _daemon->setProgram(QStringLiteral("dbus-daemon"));
    _daemon->setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    _daemon->setProcessChannelMode(QProcess::SeparateChannels);
    _daemon->start();
    if (!_daemon->waitForStarted(5000)) {
        *why = QStringLiteral("dbus-daemon does not start: ") + _daemon->errorString();
        _daemon.reset();
        return false;
    }
    QByteArray line;
    for (int i = 0; i < 50 && !line.contains('\n'); ++i) {
        if (!_daemon->waitForReadyRead(100) && _daemon->state() == QProcess::NotRunning) {
            break;
        }
        line += _daemon->readAllStandardOutput();
    }
    if (!line.contains('\n')) {
        *why = QStringLiteral("dbus-daemon printed no address: ") +
               QString::fromLocal8Bit(_daemon->readAllStandardError());
        stop();
        return false;
    }
    _address = QString::fromLocal8Bit(line.left(line.indexOf('\n')).trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toLocal8Bit());
    return true;
}

void SessionBus::stop() {
    if (!_daemon) {
        return;
    }
    _daemon->terminate();
    if (!_daemon->waitForFinished(3000)) {
        _daemon->kill();
        _daemon->waitForFinished(3000);
    }
    _daemon.reset();
    if (_hadPrevious) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", _previous);
    } else {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

} // namespace testsupport
