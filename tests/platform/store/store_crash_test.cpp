// A process killed with SIGKILL in the middle of a change leaves the old or the new state.
#include "test_records.h"

#include "platform/store/store.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Kills a writing child process at varied moments and checks that the database it leaves holds one
// whole generation of values. The child announces each change before it is applied and again once
// it has landed, and those lines bound which generation may be found. Each round opens the same
// folder after the kill and passes the generation on, so later rounds continue from a database
// that has survived earlier kills.
constexpr int valueCount = 300;

struct Seen {
    long long begun = 0;
    long long done = 0;
};

// Reads the child's lines until a change at least `target` has begun (bounded by a deadline).
bool waitForBegin(QProcess& child, long long target, Seen& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("begin ")) {
                seen.begun = line.mid(6).toLongLong();
            } else if (line.startsWith("done ")) {
                seen.done = line.mid(5).toLongLong();
            }
            // Returns at the first matching line, to keep the kill close to the start of the
            // change. Later lines stay in the pipe for the caller.
            if (seen.begun >= target) {
                return true;
            }
        }
        // A wait without output is no failure while the child still runs; only a child that has
        // ended gives up before the deadline.
        if (!child.waitForReadyRead(1000) && child.state() != QProcess::Running) {
            return false;
        }
    }
    return false;
}

TEST(StoreCrash, KilledDuringAChangeLeavesOldOrNewStateNeverAMix) {
    const QString folder = testsupport::freshDir(QStringLiteral("crash")) + QStringLiteral("/persist");
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/store_crash_child");
    long long lastGeneration = 0;
    // Different pauses between the start of a change and the kill land in different steps of it.
    const int pausesMicroseconds[] = {0, 50, 200, 500, 1000, 2000, 4000, 0, 300, 1500};
    for (const int pause : pausesMicroseconds) {
        SCOPED_TRACE("pause " + std::to_string(pause));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, {folder, QString::number(valueCount), QStringLiteral("400")});
        ASSERT_TRUE(child.waitForStarted(10000));
        Seen seen;
        // Asks for three generations more, so at least two changes land in each round. If the last
        // one was 10, the child finishes 11 and 12 before 13 begins.
        ASSERT_TRUE(waitForBegin(child, lastGeneration + 3, seen)) << "the child made no progress";
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        // Lines written before the kill may still be in the pipe.
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("begin ")) {
                seen.begun = line.mid(6).toLongLong();
            } else if (line.startsWith("done ")) {
                seen.done = line.mid(5).toLongLong();
            }
        }

        storetest::RecordingLogger log;
        auto store = platform::Store::open(folder, log);
        platform::Box& box = store->openBox(QStringLiteral("generations"));
        const long long generation = box.get("generation").toInteger();
        // The child may die after a change has landed but before it says so. The stored generation
        // can therefore be ahead of the last "done", but never behind it or beyond the last
        // "begin".
        EXPECT_GE(generation, seen.done);
        EXPECT_LE(generation, seen.begun);
        // The numbered values plus the "generation" entry.
        ASSERT_EQ(box.length(), valueCount + 1);
        const QString prefix = QStringLiteral("g%1-").arg(generation);
        int mixed = 0;
        for (int i = 0; i < valueCount; ++i) {
            // The closing dash keeps value 1 from matching the text of value 10.
            if (!box.get(i).toText().startsWith(prefix + QString::number(i) + QLatin1Char('-'))) {
                ++mixed;
            }
        }
        EXPECT_EQ(mixed, 0) << "values of another generation than " << generation;
        EXPECT_EQ(log.count(platform::LogLevel::error), 0) << log.all().toStdString();
        lastGeneration = generation;
    }
}

} // namespace
