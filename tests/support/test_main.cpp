// Shared main of every test binary: a private HOME and runtime folder, the
// offscreen platform, one QApplication, then GoogleTest.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/talvano-test-XXXXXX"));
    if (!home.isValid()) {
        return 2;
    }
    const QByteArray homePath = home.path().toLocal8Bit();
    const QByteArray runtimePath = homePath + "/run";
    QDir().mkpath(QString::fromLocal8Bit(runtimePath));
    QFile::setPermissions(QString::fromLocal8Bit(runtimePath),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtimePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (homePath + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);
    // No test reaches the desktop's own session bus: one that needs a bus starts its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
