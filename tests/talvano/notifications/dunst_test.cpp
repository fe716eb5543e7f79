// Our notifications on a notification server nobody here wrote: Debian's dunst, under a virtual
// X display of this test, on the test's private session bus.
#include "notification_process.h"

#include "platform/json/json_text.h"
#include "support/session_bus.h"
#include "support/test_env.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using notifytest::NotificationProcess;
using notifytest::waitUntil;

namespace {

// Asks the process to end, waits up to three seconds, then kills it and waits again, so a stuck
// program costs at most about six seconds. An empty pointer is accepted, which lets TearDown run
// after a SetUp that stopped half-way. The pointer is empty afterwards.
void stopProcess(std::unique_ptr<QProcess>& process) {
    if (!process) {
        return;
    }
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
    process.reset();
}

class Dunst : public ::testing::Test {
protected:
    // The order matters: dunst needs the address of the bus and the number of the display, and
    // environment() reads both. A failed assertion leaves SetUp at once, the test body is skipped,
    // and TearDown still runs.
    void SetUp() override {
        // Checked first, so that a missing program is reported by name and not as a time-out later
        // on.
        for (const char* program : {"dunst", "dunstctl", "Xvfb", "dbus-daemon", "busctl"}) {
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                << program << " is missing (scripts/setup installs it)";
        }
        QString why;
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();

        xvfb = std::make_unique<QProcess>();
        xvfb->setProgram(QStringLiteral("Xvfb"));
        // With -displayfd 1 Xvfb picks a free display by itself and writes its number to standard
        // output, so the test cannot collide with a display already in use.
        xvfb->setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("800x600x24")});
        xvfb->start();
        ASSERT_TRUE(xvfb->waitForStarted(5000));
        QByteArray line;
        // The number may arrive in pieces, and only the line end shows that it is complete. A
        // hundred rounds of at most 100 ms give Xvfb about ten seconds. The output "99" and a line
        // end then becomes the display ":99".
        for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
            xvfb->waitForReadyRead(100);
            line += xvfb->readAllStandardOutput();
        }
        ASSERT_TRUE(line.contains('\n')) << "Xvfb named no display";
        display = QStringLiteral(":") + QString::fromLatin1(line.trimmed());

        const QString config = testsupport::freshDir(QStringLiteral("dunst")) + QStringLiteral("/dunstrc");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A history of 20 has ample room for both messages of the test, so finding a single entry
        // there proves replacement and not a full history.
        file.write("[global]\n    markup = full\n    history_length = 20\n");
        file.close();

        dunst = std::make_unique<QProcess>();
        dunst->setProcessEnvironment(environment());
        dunst->setProgram(QStringLiteral("dunst"));
        dunst->setArguments({QStringLiteral("-config"), config});
        dunst->start();
        ASSERT_TRUE(dunst->waitForStarted(5000));
        // A started process does not yet own its name on the bus. A separate connection watches
        // for the name for up to ten seconds, and it is closed before the assertion so that a
        // failure does not leave it open.
        QDBusConnection watcher = QDBusConnection::connectToBus(bus.address(), QStringLiteral("dunst-watch"));
        const bool owned = waitUntil(
            [&] {
                return watcher.interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.Notifications"));
            },
            10000);
        QDBusConnection::disconnectFromBus(QStringLiteral("dunst-watch"));
        ASSERT_TRUE(owned) << "dunst did not take the name: " << dunst->readAllStandardError().toStdString();
    }
    // Stops in the reverse order of the start: dunst goes while its display and its bus still
    // exist.
    void TearDown() override {
        stopProcess(dunst);
        stopProcess(xvfb);
        bus.stop();
    }

    // Usable only once the bus has started and the display is known. WAYLAND_DISPLAY is removed
    // because dunst could otherwise choose the desktop of the person running the test over the
    // virtual X display.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs the tool to its end and returns its output without the closing line end, so a count
    // compares directly with "1". A tool that does not start, or does not finish within ten
    // seconds, gives an empty string.
    QString dunstctl(const QStringList& arguments) const {
        QProcess ctl;
        ctl.setProcessEnvironment(environment());
        ctl.start(QStringLiteral("dunstctl"), arguments);
        if (!ctl.waitForFinished(10000)) {
            ctl.kill();
            ctl.waitForFinished(3000);
            return QString();
        }
        return QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
    }

    // The history's entries, newest first: each an object of {"type", "data"} fields.
    platform::Json history() const { return platform::parseJson(dunstctl({QStringLiteral("history")})); }

    testsupport::SessionBus bus;
    QString display;
    std::unique_ptr<QProcess> xvfb;
    std::unique_ptr<QProcess> dunst;
};

// Unwraps the "data" of one field. A missing key throws and so fails the test, instead of
// comparing as an empty text.
QString field(const platform::Json& entry, const char* key) {
    return QString::fromStdString(entry.at(key).at("data").get<std::string>());
}

TEST_F(Dunst, ShowsTheChatsNotificationAndReplacesItInPlace) {
    NotificationProcess p;
    ASSERT_EQ(p.state(), talvano::NotificationCenterState::active);
    EXPECT_TRUE(p.centre().capabilities().contains(QStringLiteral("actions")));

    // The first notification must be on the display before the second message is written, or there
    // would be nothing to replace.
    p.annWrites(QStringLiteral("m1"), QStringLiteral("one"));
    ASSERT_TRUE(waitUntil([&] {
        return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}) == "1";
    }));
    p.annWrites(QStringLiteral("m2"), QStringLiteral("two"));
    // This id is the centre's own number, counted from 0, so 1 means that the second message has
    // been handled.
    ASSERT_TRUE(waitUntil([&] { return p.shown().at(QStringLiteral("42")).id == 1; }));
    // A count of 1 is already true before dunst has handled the second message. The pause gives a
    // wrongly added second notification time to appear.
    QTest::qWait(300);
    EXPECT_EQ(dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"));

    // Closed, the notifications go to the history: the replaced one is not among them.
    dunstctl({QStringLiteral("close-all")});
    // Declared outside the lambda to keep the result of the last poll. Closing takes effect in
    // dunst's own process, so the history is read until it holds something.
    platform::Json entries;
    ASSERT_TRUE(waitUntil([&] {
        entries = history().at("data").at(0);
        return !entries.empty();
    }));
    ASSERT_EQ(entries.size(), 1U) << entries.dump();
    const auto& entry = entries.at(0);
    const auto& texts = p.texts();
    EXPECT_EQ(field(entry, "appname"), texts.talvano());
    EXPECT_EQ(field(entry, "summary"), texts.unreadMessages());
    // The count is 2 although one notification is left, since both messages are unread. The name
    // is escaped because dunst reads markup.
    EXPECT_EQ(field(entry, "body"), texts.youHaveUnreadcountMessagesFromChatWithName(
                                        2, QStringLiteral("Ann &lt;b&gt;Lee&lt;/b&gt; &amp; Co")))
        << entry.dump();
}

} // namespace
