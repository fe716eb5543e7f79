/*
 * Checks the two pieces of an AppLogPrinter line: the local time stamp and the level label with
 * its optional colour. The helper localTime builds the input from wall-clock fields, so the
 * expected strings do not depend on the machine's time zone.
 */
#include "talvano/utils/app_log_printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

using platform::LogLevel;
using talvano::AppLogPrinter;

namespace {

// A time point of the given local wall-clock time plus some microseconds.
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute,
                                                int second, int micros) {
    // A tm counts years from 1900 and months from 0, so May 2026 is stored as 126 and 4.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving time applies; the zero left
    // by the initialiser would claim it does not.
    fields.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&fields)) + std::chrono::microseconds(micros);
}

TEST(AppLogPrinter, TimeHasMillisecondsAndMicrosecondsOnlyWhenNotZero) {
    struct Case {
        int micros;
        const char* expected;
    };
    const Case cases[] = {
        {123456, "2026-05-04T09:30:00.123456"}, {123000, "2026-05-04T09:30:00.123"},
        {0, "2026-05-04T09:30:00.000"},         {5, "2026-05-04T09:30:00.000005"},
        {999999, "2026-05-04T09:30:00.999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppLogPrinter::formatTime(localTime(2026, 5, 4, 9, 30, 0, c.micros)),
                  QString::fromLatin1(c.expected))
            << c.micros;
    }
    // 7000 microseconds are 7 milliseconds with no remainder, so three digits are printed: .007.
    EXPECT_EQ(AppLogPrinter::formatTime(localTime(2027, 1, 2, 23, 4, 5, 7000)),
              QStringLiteral("2027-01-02T23:04:05.007"));
}

TEST(AppLogPrinter, LabelsAndColours) {
    const auto time = localTime(2026, 5, 4, 9, 30, 0, 123456);
    struct Case {
        LogLevel level;
        const char* plain;
        const char* coloured;
    };
    // The escape codes wrap the label alone, and the time and message stay uncoloured; debug has
    // no colour even when colours are on.
    const Case cases[] = {
        {LogLevel::verbose, "[V]", "\x1b[38;5;244m[V]\x1b[0m"},
        {LogLevel::debug, "[D]", "[D]"},
        {LogLevel::info, "[I]", "\x1b[38;5;12m[I]\x1b[0m"},
        {LogLevel::warning, "[W]", "\x1b[38;5;208m[W]\x1b[0m"},
        {LogLevel::error, "[E]", "\x1b[38;5;196m[E]\x1b[0m"},
        {LogLevel::wtf, "[WTF]", "\x1b[38;5;199m[WTF]\x1b[0m"},
    };
    const QString rest = QStringLiteral(" TIME: 2026-05-04T09:30:00.123456 hello");
    for (const auto& c : cases) {
        EXPECT_EQ(AppLogPrinter(false).log(c.level, time, QStringLiteral("hello")),
                  QStringList{QString::fromLatin1(c.plain) + rest});
        EXPECT_EQ(AppLogPrinter(true).log(c.level, time, QStringLiteral("hello")),
                  QStringList{QString::fromLatin1(c.coloured) + rest});
    }
}

} // namespace
