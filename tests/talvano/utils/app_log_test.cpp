/*
 * Runs the whole logging path: initLogger builds an AppLog for a window type, a filter decides on
 * each event, and the printed lines go to both standard output and a file named after the window
 * type. In the cases here the level reader limits the main window, while chat and file transfer
 * windows write all events. StdoutCapture holds back the output until finish() returns it, and the
 * checks then read the log file or the captured text.
 */
#include "platform/log/json_log.h"
#include "stdout_capture.h"
#include "support/test_env.h"
#include "talvano/utils/app_log_init.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

using platform::LogLevel;
using talvano::AppLog;
using talvano::initLogger;
using talvano::WindowType;
using json = nlohmann::ordered_json;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The labels of the entries in a log text, in order.
QStringList labelsIn(const QByteArray& text) {
    // With the multiline option ^ matches at each line start, so continuation lines of a message,
    // which lack a label, are not counted.
    static const QRegularExpression entry(QStringLiteral("^(\\[[A-Z]+\\]) TIME: "),
                                          QRegularExpression::MultilineOption);
    QStringList labels;
    for (auto it = entry.globalMatch(QString::fromUtf8(text)); it.hasNext();) {
        labels.append(it.next().captured(1));
    }
    return labels;
}

// Writes one event of each level, message text = label.
void logEveryLevel(AppLog& log) {
    log.verbose(QStringLiteral("V"));
    log.debug(QStringLiteral("D"));
    log.info(QStringLiteral("I"));
    log.warning(QStringLiteral("W"));
    log.error(QStringLiteral("E"));
    log.wtf(QStringLiteral("WTF"));
}

TEST(AppLog, WindowTypeAndLogLevelDecideWhatIsWritten) {
    const QStringList all = {"[V]", "[D]", "[I]", "[W]", "[E]", "[WTF]"};
    struct Case {
        const char* name;
        WindowType windowType;
        talvano::TalvanoLogFilter::LogLevelReader reader;
        QStringList expected;
    };
    const auto level = [](std::optional<int> value) { return [value] { return value; }; };
    // The level works as a threshold: 2 lets through only [E], 4 adds [W] and [I], and 5 adds the
    // rest. [WTF] does not rank above [E] here: at 4 it is dropped although [E] is written.
    // Without a value, without a reader or when the reader throws, the result is [W] and [E].
    const std::vector<Case> cases = {
        {"main, unset", WindowType::main, level(std::nullopt), {"[W]", "[E]"}},
        {"main, no reader", WindowType::main, {}, {"[W]", "[E]"}},
        {"main, 5", WindowType::main, level(5), all},
        {"main, 4", WindowType::main, level(4), {"[I]", "[W]", "[E]"}},
        {"main, 2", WindowType::main, level(2), {"[E]"}},
        {"main, 0", WindowType::main, level(0), {}},
        {"main, reader fails",
         WindowType::main,
         []() -> std::optional<int> { throw std::runtime_error("box closed"); },
         {"[W]", "[E]"}},
        {"chat, 0", WindowType::chat, level(0), all},
        {"file transfer, unset", WindowType::fileTransfer, level(std::nullopt), all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = testsupport::freshDir(QStringLiteral("logs"));
        logtest::StdoutCapture quiet;
        auto log = initLogger(c.windowType, folder, c.reader);
        logEveryLevel(*log);
        // Capturing ends before the check, so a failure report is not swallowed by it.
        quiet.finish();
        EXPECT_EQ(labelsIn(readAll(log->output().filePath())), c.expected);
    }
}

TEST(AppLog, ReadsTheLevelAtEveryEventAndSurvivesAReaderThatLogs) {
    const QString folder = testsupport::freshDir(QStringLiteral("logs"));
    int level = 2;
    // Set only after initLogger returns; the reader uses it just for level 99, by which time it is
    // valid.
    AppLog* self = nullptr;
    logtest::StdoutCapture quiet;
    auto log = initLogger(WindowType::main, folder, [&]() -> std::optional<int> {
        if (level == 99) {
            self->error(QStringLiteral("from the reader")); // filtered with the default level
            return 5;
        }
        return level;
    });
    self = log.get();
    log->info(QStringLiteral("dropped"));
    level = 4;
    log->info(QStringLiteral("kept"));
    // With 99 the reader logs an error itself. That nested event is written first, then the reader
    // returns 5 and the debug event passes, hence [E] before [D] in the file.
    level = 99;
    log->debug(QStringLiteral("debug"));
    quiet.finish();

    const QString text = QString::fromUtf8(readAll(log->output().filePath()));
    EXPECT_FALSE(text.contains(QStringLiteral("dropped")));
    EXPECT_EQ(labelsIn(text.toUtf8()), (QStringList{"[I]", "[E]", "[D]"}));
}

TEST(AppLog, StandardOutputShowsExactlyTheFileEntries) {
    const QString folder = testsupport::freshDir(QStringLiteral("logs"));
    logtest::StdoutCapture capture;
    auto log = initLogger(WindowType::main, folder, [] { return std::optional<int>(5); });
    log->error(QStringLiteral("first line\nsecond line"));
    // An ordered_json keeps its keys in insertion order, which the expected text relies on.
    platform::logJson(*log, platform::LogLevel::info,
                      json{{"state", "Online"}, {"ids", json::array({1, 2})}, {"name", "Ёлка"}});
    platform::logJson(*log, platform::LogLevel::debug, json::array({"a", 1.5, nullptr}));
    const QByteArray shown = capture.finish();

    const QByteArray written = readAll(folder + QStringLiteral("/ui-main.log"));
    EXPECT_EQ(shown, written);
    EXPECT_EQ(labelsIn(written), (QStringList{"[E]", "[I]", "[D]"})); // the two-line message is one entry

    // The optional three digits cover runs in which the microseconds happen to be other than zero.
    static const QRegularExpression expected(QStringLiteral(
        "^\\[E\\] TIME: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})? first line\n"
        "second line\n"
        "\\[I\\] TIME: \\S+ \\{\"state\":\"Online\",\"ids\":\\[1,2\\],\"name\":\"Ёлка\"\\}\n"
        "\\[D\\] TIME: \\S+ \\[\"a\",1\\.5,null\\]\n$"));
    EXPECT_TRUE(expected.match(QString::fromUtf8(written)).hasMatch()) << written.toStdString();
}

TEST(AppLog, WindowsOfOneTypeAppendToOneFile) {
    const QString folder = testsupport::freshDir(QStringLiteral("logs"));
    {
        QFile earlier(folder + QStringLiteral("/ui-chat.log"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        // Text already in the file must survive, since loggers append.
        earlier.write("earlier run\n");
    }
    logtest::StdoutCapture quiet;
    auto first = initLogger(WindowType::chat, folder, {});
    auto second = initLogger(WindowType::chat, folder, {});
    auto transfer = initLogger(WindowType::fileTransfer, folder, {});
    first->debug(QStringLiteral("a1"));
    second->debug(QStringLiteral("b1"));
    first->debug(QStringLiteral("a2"));
    transfer->debug(QStringLiteral("t1"));
    first.reset();
    second.reset();
    // This temporary logger lives until the end of the statement, so its line is written after
    // both earlier chat loggers have gone.
    initLogger(WindowType::chat, folder, {})->debug(QStringLiteral("c1"));
    quiet.finish();

    const QStringList lines = QString::fromUtf8(readAll(folder + QStringLiteral("/ui-chat.log")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("earlier run"));
    const char* order[] = {"a1", "b1", "a2", "c1"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(lines[i + 1].endsWith(QLatin1Char(' ') + QString::fromLatin1(order[i])))
            << lines[i + 1].toStdString();
    }
    EXPECT_EQ(labelsIn(readAll(folder + QStringLiteral("/ui-fileTransfer.log"))), QStringList{"[D]"});
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/ui-main.log")));
}

TEST(LogStorageOutput, SeveralLinesOfOneEventGoOnSeparateFileLinesAndOneStdoutLine) {
    const QString folder = testsupport::freshDir(QStringLiteral("logs"));
    logtest::StdoutCapture capture;
    {
        // The scope ends the output's life before its file is read.
        talvano::LogStorageOutput output(folder, QStringLiteral("ui-main"));
        output.output({QStringLiteral("one"), QStringLiteral("two")});
    }
    // Standard output joins the lines of one event with "|", giving one line where the file has
    // two.
    EXPECT_EQ(capture.finish(), QByteArray("one|two\n"));
    EXPECT_EQ(readAll(folder + QStringLiteral("/ui-main.log")), QByteArray("one\ntwo\n"));
}

TEST(AppLog, UnwritableFolderStillShowsEventsAndNeverThrows) {
    const QString folder = testsupport::freshDir(QStringLiteral("logs"));
    const QString notAFolder = folder + QStringLiteral("/plain-file");
    {
        // A plain file stands where the folder should be, so ui-chat.log cannot be created under
        // it.
        QFile blocker(notAFolder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    logtest::StdoutCapture capture;
    std::unique_ptr<AppLog> log;
    EXPECT_NO_THROW({
        log = initLogger(WindowType::chat, notAFolder, {});
        log->error(QStringLiteral("still shown"));
        log->debug(QStringLiteral("again"));
    });
    const QString shown = QString::fromUtf8(capture.finish());

    EXPECT_EQ(labelsIn(shown.toUtf8()), (QStringList{"[E]", "[D]"}));
    // The complaint about the file appears once although two events were logged.
    EXPECT_EQ(shown.count(QStringLiteral("LogStorageOutput: cannot write ") + notAFolder +
                          QStringLiteral("/ui-chat.log")),
              1);
}

} // namespace
