#include "stdout_capture.h"
#include "support/test_env.h"
#include "talvano/utils/app_log_init.h"
#include "talvano/utils/app_log_message_forwarder.h"

#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

using talvano::AppLogMessageForwarder;
using talvano::WindowType;

namespace {

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void drain() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

QStringList seenByOuterHandler;
void outerHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
    seenByOuterHandler.append(message);
}

TEST(AppLogMessageForwarder, QtMessagesReachTheLogAtDebugLevelWhileInstalled) {
    const QString folder = testsupport::freshDir(QStringLiteral("logs"));
    logtest::StdoutCapture quiet;
    auto log = talvano::initLogger(WindowType::chat, folder, {});
    const QString file = log->output().filePath();
    seenByOuterHandler.clear();
    const QtMessageHandler original = qInstallMessageHandler(outerHandler);
    {
        AppLogMessageForwarder forwarder(*log);
        EXPECT_THROW(AppLogMessageForwarder second(*log), std::logic_error);

        qDebug("plain debug");
        qWarning("a warning from a library");
        std::thread worker([] { qWarning("from a worker thread"); });
        worker.join();
        EXPECT_FALSE(readText(file).contains(QStringLiteral("worker"))); // carried over, not written there
        drain();
    }
    qWarning("after removal");
    qInstallMessageHandler(original);
    quiet.finish();

    const QString text = readText(file);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^\\[D\\] TIME: \\S+ plain debug$"),
                                                 QRegularExpression::MultilineOption)));
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral("^\\[D\\] TIME: \\S+ a warning from a library$"),
                                         QRegularExpression::MultilineOption)));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^\\[D\\] TIME: \\S+ from a worker thread$"),
                                                 QRegularExpression::MultilineOption)));
    EXPECT_FALSE(text.contains(QStringLiteral("after removal")));
    EXPECT_EQ(seenByOuterHandler, QStringList{QStringLiteral("after removal")});
}

TEST(AppLogMessageForwarder, MessageQueuedFromAnotherThreadIsDroppedWhenTheForwarderGoes) {
    const QString folder = testsupport::freshDir(QStringLiteral("logs"));
    logtest::StdoutCapture quiet;
    auto log = talvano::initLogger(WindowType::chat, folder, {});
    {
        AppLogMessageForwarder forwarder(*log);
        std::thread worker([] { qWarning("late message"); });
        worker.join();
    }
    log.reset(); // a queued hand-over must not reach the destroyed log
    drain();
    quiet.finish();
    EXPECT_FALSE(readText(folder + QStringLiteral("/ui-chat.log")).contains(QStringLiteral("late message")));
}

} // namespace
