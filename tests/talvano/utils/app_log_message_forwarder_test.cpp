/*
 * Checks AppLogMessageForwarder, which takes over Qt's message handler while it lives, writes the
 * messages to an AppLog and passes them on to the handler that was there before. Messages from
 * another thread are queued and written once the event loop runs. Destroying the forwarder
 * restores the old handler and drops what is still queued. The tests destroy the forwarder before
 * its log.
 */
#include "stdout_capture.h"
#include "support/test_env.h"
#include "talvano/utils/app_log_init.h"
#include "talvano/utils/app_log_message_forwarder.h"

#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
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
    // The zero timer quits the loop once it has run, which lets calls already queued to this
    // thread arrive first.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

Q_LOGGING_CATEGORY(lcCategorised, "talvano.test")

QStringList seenByOuterHandler;
void outerHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
    seenByOuterHandler.append(message);
}

// Warnings and worse are the toolkit's error reports: logged at error level, and every
// message still reaches the handler that was there before (Qt's default: standard error).
TEST(AppLogMessageForwarder, QtMessagesReachTheLogAndThenThePreviousHandlerWhileInstalled) {
    const QString folder = testsupport::freshDir(QStringLiteral("logs"));
    logtest::StdoutCapture quiet;
    auto log = talvano::initLogger(WindowType::chat, folder, {});
    const QString file = log->output().filePath();
    seenByOuterHandler.clear();
    // Installed before the forwarder, so the forwarder finds this handler as the previous one and
    // passes messages to it.
    const QtMessageHandler original = qInstallMessageHandler(outerHandler);
    {
        AppLogMessageForwarder forwarder(*log);
        // Only one forwarder may be installed at a time, and the failed second one must leave the
        // first working.
        EXPECT_THROW(AppLogMessageForwarder second(*log), std::logic_error);

        qDebug("plain debug");
        qWarning("a warning from a library");
        qCritical("a critical report");
        qCWarning(lcCategorised, "with a category");
        std::thread worker([] { qWarning("from a worker thread"); });
        // After join the message has certainly been issued, so its absence from the file is due to
        // queueing, not timing.
        worker.join();
        EXPECT_FALSE(readText(file).contains(QStringLiteral("worker"))); // carried over, not written there
        // This has to run inside the block, since leaving it destroys the forwarder and drops what
        // is queued.
        drain();
    }
    qWarning("after removal");
    qInstallMessageHandler(original);
    quiet.finish();

    const QString text = readText(file);
    const struct {
        const char* level;
        const char* line;
    } lines[] = {
        {"D", "plain debug"},          {"E", "a warning from a library"},
        {"E", "a critical report"},    {"E", "talvano.test: with a category"},
        {"E", "from a worker thread"},
    };
    for (const auto& l : lines) {
        const QString pattern =
            QStringLiteral("^\\[%1\\] TIME: \\S+ %2$")
                .arg(QLatin1String(l.level), QRegularExpression::escape(QString::fromLatin1(l.line)));
        EXPECT_TRUE(text.contains(QRegularExpression(pattern, QRegularExpression::MultilineOption)))
            << l.line << "\n"
            << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("after removal")));
    // The outer handler gets the bare text, while the log line puts the category in front:
    // "talvano.test: with a category".
    EXPECT_EQ(seenByOuterHandler, (QStringList{"plain debug", "a warning from a library", "a critical report",
                                               "with a category", "from a worker thread", "after removal"}));
}

TEST(AppLogMessageForwarder, MessageQueuedFromAnotherThreadIsDroppedWhenTheForwarderGoes) {
    const QString folder = testsupport::freshDir(QStringLiteral("logs"));
    logtest::StdoutCapture quiet;
    auto log = talvano::initLogger(WindowType::chat, folder, {});
    {
        AppLogMessageForwarder forwarder(*log);
        std::thread worker([] { qWarning("late message"); });
        // No drain follows the join, so the hand-over is still pending when the block ends.
        worker.join();
    }
    log.reset(); // a queued hand-over must not reach the destroyed log
    drain();
    quiet.finish();
    EXPECT_FALSE(readText(folder + QStringLiteral("/ui-chat.log")).contains(QStringLiteral("late message")));
}

} // namespace
