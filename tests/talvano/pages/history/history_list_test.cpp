// The history lists as a signed-in user meets them: pages of ten from the PBX as the list is
// scrolled, a tab per direction, the date range and the search text restarting the lists, a
// page asked for before a restart dropped, and the reloads after sign-in and from the menu.
#include "history_app_fixture.h"

#include "talvano/components/safe_tile_query_string.h"
#include "talvano/pages/home_slots/home_pane_slots.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace historytest;
using namespace std::chrono_literals;

// The provider takes QDateTime values, but the requests carry days as dd.MM.yyyy text, so the
// expected value is built in that form and as a std::string, ready to compare with queryValue().
std::string today() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
}

TEST_F(HistoryAppTest, PagesOfTenFollowTheScrollingUntilAShortPageEndsTheList) {
    // 29 entries make two full pages and one of nine. The short third page is itself the sign of
    // the end, so no fourth, empty page should be needed to find it.
    setHistory(numberedEntries(29));
    // An ASSERT inside a helper returns from the helper alone. This wrapper stops the test too, so
    // nothing below runs against an app that failed to sign in.
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto& all = list(0);
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 10; }))
        << all.entries().size() << " rows, viewport " << all.scrollArea()->viewport()->height() << " window "
        << window()->height();
    EXPECT_EQ(all.messageText(), QString()) << "more may follow";

    const struct {
        const char* offset;
        // The row count after the page is appended, not the size of the page: 10 + 10 = 20, then
        // 20 + 9 = 29. The offset sent equals the rows already held.
        int shownAfter;
    } pages[] = {{"10", 20}, {"20", 29}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.offset);
        wheelToEnd(all);
        // Waits for the rows rather than for the request. Once they are there, the request has
        // been sent and answered, so back() below is the one for this page.
        ASSERT_TRUE(waitUntil([&] { return all.entries().size() == page.shownAfter; }));
        const auto last = historyRequests().back();
        EXPECT_EQ(last.queryValue("offset"), page.offset);
        EXPECT_EQ(last.queryValue("pageSize"), "10");
        EXPECT_EQ(last.queryValue("direction"), "0");
        EXPECT_EQ(last.queryValue("dateStart"), today());
        EXPECT_EQ(last.queryValue("dateEnd"), today());
        EXPECT_FALSE(last.queryValue("status").has_value()) << "no status filter";
    }
    // Checking both ends after three pages shows that later pages go below the earlier ones and
    // that the numbering runs from the first entry to the last.
    EXPECT_EQ(callers(all).front(), "Caller 0");
    EXPECT_EQ(callers(all).back(), "Caller 28");
    EXPECT_EQ(all.messageText(), QStringLiteral("Nothing more found in chosen date range"));
    // The end has come: scrolling asks for nothing more.
    const auto asked = historyRequests().size();
    wheelToEnd(all);
    // A request that must not come cannot be waited for, so the test gives a stray one 300 ms to
    // arrive before it compares the counts.
    idle(300);
    EXPECT_EQ(historyRequests().size(), asked);
}

// A long list shows only the rows in and near its viewport; scrolling brings the others.
TEST_F(HistoryAppTest, OnlyTheRowsNearTheViewportShowAndScrollingShowsTheRest) {
    setHistory(numberedEntries(29));
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto& all = list(0);
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 10; }));
    // Runs twice, for 20 and 29 rows; the next value, 38, ends the loop. Each page has to arrive
    // before the wheel is turned again, because the end of the list moves down with it.
    for (int shown = 20; shown <= 29; shown += 9) {
        wheelToEnd(all);
        ASSERT_TRUE(waitUntil([&] { return all.entries().size() == shown; }));
    }
    auto* bar = all.scrollArea()->verticalScrollBar();
    const QWidget* viewport = all.scrollArea()->viewport();
    // Row geometry and the bar's value are compared in the same content coordinates. A row is on
    // screen when its span meets the stretch from value to value plus the viewport height, so a
    // row cut by an edge counts as well.
    const auto onScreen = [&](const talvano::HistoryEntry* e) {
        return e->geometry().bottom() >= bar->value() &&
               e->geometry().top() < bar->value() + viewport->height();
    };
    // The check on the far row sits behind a condition and could be skipped at both positions
    // without a sign. Counting how often it ran lets the test fail when the list is too short to
    // prove anything.
    int farChecks = 0;
    // Both positions are read before the loop starts, so the maximum is the one for the complete
    // list. The end comes first, which means the return to the top must hide rows that were shown
    // and show others again.
    for (const int to : {bar->maximum(), 0}) {
        bar->setValue(to);
        // Lets the list handle what the move of the bar has queued before the visibility of its
        // rows is read.
        QCoreApplication::processEvents();
        int shownCount = 0;
        for (auto* e : all.entries()) {
            // isVisible() is Qt's shown state and says nothing about being scrolled into view.
            // That is why the position is worked out from geometry and then compared with the
            // flag. The check goes one way: rows just outside the viewport may be shown too.
            if (onScreen(e)) {
                EXPECT_TRUE(e->isVisible()) << e->entry().abonent.caller.toStdString() << " at " << to;
            }
            shownCount += e->isVisible() ? 1 : 0;
        }
        // If no row's geometry met the viewport, the loop above would check nothing and pass. At
        // least one shown row is required for that reason.
        EXPECT_GE(shownCount, 1);
        // Rows more than a screenful away stay hidden.
        const auto* far = to == 0 ? all.entries().back() : all.entries().front();
        // The row at the opposite end must be more than one whole viewport beyond the visible
        // edge. With a height of 400, at the top its upper edge must lie past 800; with the bar at
        // 1000, the first row's lower edge must lie above 600.
        if (to == 0 ? far->geometry().top() > bar->value() + 2 * viewport->height()
                    : far->geometry().bottom() < bar->value() - viewport->height()) {
            EXPECT_FALSE(far->isVisible()) << "at " << to;
            ++farChecks;
        }
    }
    EXPECT_GE(farChecks, 1) << "the list is longer than three screens";
    EXPECT_EQ(callers(all).front(), "Caller 0");
    // The bar is back at 0 here, so this reads the title of a row at the other end of the list.
    // The expected text goes through safeTileText() because safeText() does not return the plain
    // caller name.
    EXPECT_EQ(all.entries().back()->title()->safeText(), talvano::safeTileText(QStringLiteral("Caller 28")));
}

// A window tall enough for more than ten rows asks for pages until its rows fill the list;
// nothing would scroll to the end of a list that does not scroll.
TEST_F(HistoryAppTest, ATallListAsksForPagesUntilItsRowsFillItThenFollowsTheScrolling) {
    // Three full pages and one of five. Filling the tall window should stop at 30, which leaves a
    // last page for the scrolling step to fetch.
    setHistory(numberedEntries(35));
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto& all = list(0);
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 10; }));
    // The window grows after the first page has come, so the ten rows at hand no longer fill it
    // and the change of height has to lead to further pages.
    window()->resize(window()->width(), 1500);
    const QWidget* viewport = all.scrollArea()->viewport();
    // 20 * 57 is 1140 pixels. The new height must have reached the viewport first: measured
    // against the old, smaller one, the condition below could hold before any further page was
    // asked for.
    ASSERT_TRUE(waitUntil([&] { return viewport->height() > 20 * 57; })) << viewport->height();
    ASSERT_TRUE(waitUntil([&] {
        // The order matters: back() may not be called on an empty list, so isEmpty() is tested
        // before it. settled() keeps the wait from ending while a page is still on its way.
        return settled(all) && !all.entries().isEmpty() &&
               all.entries().back()->geometry().bottom() > viewport->height();
    })) << all.entries().size()
        << " rows for a viewport of " << viewport->height();
    idle(300);
    const auto filled = all.entries().size();
    // Full pages add ten rows each, so a count from 30 to 34 can only be 30. The pause above gave
    // a surplus page time to arrive and push the count to 35.
    EXPECT_GE(filled, 30);
    EXPECT_LT(filled, 35) << "no more than the viewport needs";
    // The last page starts ten rows before the end of what is loaded: for 30 rows the offset is
    // "20".
    EXPECT_EQ(historyRequests().back().queryValue("offset"), std::to_string(filled - 10));
    wheelToEnd(all);
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 35; }));
    EXPECT_EQ(all.messageText(), QStringLiteral("Nothing more found in chosen date range"));
}

TEST_F(HistoryAppTest, SignInLoadsEveryTabsFirstPageAndEachTabShowsItsDirection) {
    std::vector<json> entries;
    const struct {
        const char* title;
        const char* caller;
    } calls[] = {{"Входящий", "In"}, {"Исходящий", "Out"}, {"Пропущенный", "Missed"}};
    int id = 0;
    for (const auto& c : calls) {
        EntrySpec s;
        // The ids become d0, d1 and d2, so the three entries stay distinct. Their titles are the
        // Russian words for incoming, outgoing and missed, in that order, and match the split over
        // the tabs expected below.
        s.id = "d" + std::to_string(id++);
        s.title = c.title;
        s.caller = c.caller;
        entries.push_back(historyEntry(s));
    }
    setHistory(entries);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    // The steps after the registration ask for each tab's first page (the four requests run
    // side by side, so they may arrive in any order).
    ASSERT_TRUE(waitUntil([&] { return historyRequests().size() >= 4; }));
    QStringList directions;
    for (const auto& r : historyRequests()) {
        // Each request becomes direction@offset, such as 1@0 for the first page of direction 1. A
        // parameter that was not sent shows as ? in the failure text. Sorting then removes the
        // order of arrival.
        directions << qs(r.queryValue("direction").value_or("?") + "@" +
                         r.queryValue("offset").value_or("?"));
    }
    directions.sort();
    EXPECT_EQ(directions, (QStringList{"0@0", "1@0", "2@0", "3@0"})) << directions.join(',').toStdString();

    const struct {
        int tab;
        QStringList shown;
    } tabsCases[] = {
        {0, {"In", "Out", "Missed"}},
        {1, {"In", "Missed"}}, // a missed call came in
        {2, {"Out"}},
        {3, {"Missed"}},
    };
    for (const auto& c : tabsCases) {
        SCOPED_TRACE(c.tab);
        QTest::mouseClick(tabs().tabs()[c.tab], Qt::LeftButton);
        EXPECT_EQ(tabs().currentTab(), c.tab);
        ASSERT_TRUE(waitUntil([&] { return callers(list(c.tab)) == c.shown; }))
            << callers(list(c.tab)).join(',').toStdString();
        // The message appears on every tab because none has more than three entries, so each first
        // page is short and ends its list.
        EXPECT_EQ(list(c.tab).messageText(), QStringLiteral("Nothing more found in chosen date range"));
    }
    EXPECT_EQ(historyRequests().size(), 4u) << "the tabs keep what they loaded";
}

TEST_F(HistoryAppTest, TheTabLabelsAndTheDateLineInBothLanguages) {
    const struct {
        const char* lang;
        QStringList labels;
        const char* from;
    } cases[] = {
        {"en", {"All calls", "Incoming", "Outgoing", "Missing"}, "Show history from "},
        {"ru", {"Все", "Входящие", "Исходящ.", "Пропущ."}, "Показывать с "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        hub.reset();
        testsupport::resetEngineStandIn();
        lang = QString::fromLatin1(c.lang);
        ASSERT_NO_FATAL_FAILURE(startSignedIn());
        QStringList labels;
        for (auto* t : tabs().tabs()) {
            labels << t->text();
        }
        EXPECT_EQ(labels, c.labels);
        const QString day = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        // Without a choice by the user the range is today to today, so the same day stands after
        // the opening words and at the end. The words between the two dates are left unchecked.
        EXPECT_TRUE(tabs().dateLineText().startsWith(QString::fromUtf8(c.from) + day))
            << tabs().dateLineText().toStdString();
        EXPECT_TRUE(tabs().dateLineText().endsWith(day));
    }
}

TEST_F(HistoryAppTest, TheSearchTextAndTheDatesRestartTheListFromItsFirstPage) {
    // With 15 entries a restart can be told from a list that kept growing: the first page alone
    // gives ten rows, two pages would give fifteen.
    setHistory(numberedEntries(15));
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto& all = list(0);
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 10; }));
    server.clearRequests();

    // A search with no results.
    container().notifier(talvano::searchQueryProvider).setState(QStringLiteral("777"));
    // The recorded requests were cleared above, so a non-empty list means the search has reached
    // the server. settled() alone could already be true before the search starts.
    ASSERT_TRUE(waitUntil([&] { return !historyRequests().empty() && settled(all); }));
    ASSERT_TRUE(waitUntil([&] { return !all.messageText().isEmpty(); }));
    const auto searched = historyRequests().back();
    EXPECT_EQ(searched.queryValue("offset"), "0");
    EXPECT_EQ(searched.queryValue("search"), "777");
    const QString day = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(all.entries().isEmpty());
    // One arg() call fills both places marked %1, since the range starts and ends on the same day.
    EXPECT_EQ(all.messageText().toStdString(),
              QStringLiteral("Nothing found for query 777 from %1 to %1").arg(day).toStdString());

    // The search text cleared, then the start date moved through the date picker.
    container().notifier(talvano::searchQueryProvider).setState(QString());
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 10; }));
    server.clearRequests();
    QTest::mouseClick(tabs().startDate(), Qt::LeftButton);
    ASSERT_NE(tabs().openDatePicker(), nullptr);
    auto* calendar = tabs().openDatePicker()->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), QDate(2019, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate::currentDate());
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    // The day has to lie between the calendar's minimum and maximum dates checked above; three
    // days back does.
    const QDate earlier = QDate::currentDate().addDays(-3);
    calendar->setSelectedDate(earlier);
    // The picker is closed by accepting it, as a user would confirm the day. The new range, and
    // with it the request awaited below, is expected to follow from that.
    tabs().openDatePicker()->accept();
    ASSERT_TRUE(waitUntil([&] { return !historyRequests().empty() && settled(all); }));
    EXPECT_EQ(historyRequests().back().queryValue("dateStart"),
              earlier.toString(QStringLiteral("dd.MM.yyyy")).toStdString());
    EXPECT_EQ(historyRequests().back().queryValue("dateEnd"), today()) << "the other end is kept";
    EXPECT_EQ(historyRequests().back().queryValue("offset"), "0");
    EXPECT_EQ(tabs().startDate()->text(), earlier.toString(QStringLiteral("dd.MM.yyyy")));
    const auto range = container().read(talvano::historyDateFilterProvider);
    EXPECT_EQ(range.first, QDateTime(earlier, QTime(0, 0))) << "the chosen day's midnight";
    EXPECT_EQ(all.entries().size(), 10);
}

TEST_F(HistoryAppTest, APageAskedForBeforeARestartIsDroppedWhenItComesLate) {
    // The search for Only matches one entry of four. The slow, unfiltered page would bring four
    // rows and the new one brings a single row, so a late page that was let in would show.
    auto entries = numberedEntries(3);
    EntrySpec late;
    late.id = "late";
    late.caller = "Only Late";
    entries.push_back(historyEntry(late));
    setHistory(entries);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto& all = list(0);
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 4; }));
    // The next first page is slow; the search text changes while it runs.
    server.script("GET", historyPath, fakepbx::ScriptedAnswer::delayed(600ms));
    server.clearRequests();
    container().read(talvano::homePaneSlotsProvider).refreshHistory(container());
    // The slow request must have reached the server before the search text changes. Otherwise the
    // request of the search could be the one to take the delayed answer.
    ASSERT_TRUE(waitUntil([&] { return historyRequests().size() == 1u; }));
    container().notifier(talvano::searchQueryProvider).setState(QStringLiteral("Only"));
    ASSERT_TRUE(waitUntil([&] { return callers(all) == QStringList{"Only Late"}; }));
    // 900 ms is longer than the scripted 600 ms. Checking earlier would pass even if the late page
    // were appended afterwards.
    idle(900); // the slow answer has come by now
    EXPECT_EQ(historyRequests().size(), 2u);
    EXPECT_EQ(callers(all), QStringList{"Only Late"}) << "the earlier query's page is not appended";
    EXPECT_EQ(all.messageText(), QStringLiteral("Nothing more found for query Only from %1 to %1")
                                     .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
}

TEST_F(HistoryAppTest, TheMenusRefreshLoadsTheShownTabAgainFromItsFirstPage) {
    setHistory(numberedEntries(2));
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto& all = list(0);
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 2; }));
    // The server now holds more entries than the tab shows, so growing from two rows to four
    // proves that the list was really loaded again.
    setHistory(numberedEntries(4));
    server.clearRequests();
    container().read(talvano::homePaneSlotsProvider).refreshHistory(container());
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 4; }));
    ASSERT_FALSE(historyRequests().empty());
    EXPECT_EQ(historyRequests().front().queryValue("offset"), "0");
    EXPECT_EQ(historyRequests().front().queryValue("direction"), "0");
    idle(200);
    EXPECT_EQ(historyRequests().size(), 1u) << "the hidden tabs load when they are shown";
    // The refresh left the hidden tabs out of date, so showing one now costs a request, unlike
    // after sign-in, when switching tabs sends none.
    QTest::mouseClick(tabs().tabs()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return historyRequests().size() == 2u; }));
    EXPECT_EQ(historyRequests().back().queryValue("direction"), "1");
}

TEST_F(HistoryAppTest, AFailedPageSaysSoInPlaceOfTheList) {
    setHistory(numberedEntries(2));
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto& all = list(0);
    // Rows must be on screen before the failure; the empty list at the end then shows that the
    // error removed them.
    ASSERT_TRUE(waitUntil([&] { return all.entries().size() == 2; }));
    server.script("GET", historyPath, fakepbx::ScriptedAnswer::json(500, R"({"errors":{"x":"y"}})"));
    container().read(talvano::homePaneSlotsProvider).refreshHistory(container());
    ASSERT_TRUE(waitUntil([&] { return all.messageText() == QStringLiteral("Error loading data"); }));
    EXPECT_TRUE(all.entries().isEmpty());
}

} // namespace
