// One history entry as the user meets it: its call icon, its caller resolved through the
// contact books, its date in both languages, one entry open at a time, calling back, the
// record requests its id allows, and the missed-call count of calls the engine rang in.
#include "history_app_fixture.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/call_providers.h"
#include "talvano/components/notification_badge.h"
#include "talvano/components/safe_tile_query_string.h"
#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/contacts/contact_state_icon.h"
#include "talvano/pages/history/history_call_icon.h"
#include "talvano/pages/history/player_controls.h"
#include "talvano/pages/home/home.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/pages/menu/menu.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/missing_calls_notifier.h"
#include "talvano/utils/user_state_helpers.h"

#include <QLabel>
#include <QPointer>

namespace {

using namespace historytest;
using namespace std::chrono_literals;

// Builds an entry that has nothing but direction titles, which is what getCallTypeIcon is tested
// on here. The titles are Cyrillic UTF-8 literals, hence fromUtf8. An empty list gives an entry
// without any direction item.
pbxrest::CallHistory withTitles(std::initializer_list<const char*> titles) {
    pbxrest::CallHistory entry;
    for (const char* t : titles) {
        entry.direction.append(pbxrest::CallHistory_Direction_Item{QString(), QString::fromUtf8(t)});
    }
    return entry;
}

// Drops the level and keeps the text, so a test can compare the whole list of messages: the
// expected line is there and nothing else was logged.
struct RecordingLogger : platform::Logger {
    QStringList lines;
    void log(platform::LogLevel, const QString& message) override { lines << message; }
};

// Runs getCallTypeIcon without a window or a PBX. Each row of the table pairs the titles with the
// icon, the colour and whether a message is logged.
TEST(HistoryCallIcon, TheFirstTitleChoosesTheIconAndAnyFailedTitleTurnsItRed) {
    platform::NullLogger quiet;
    talvano::IconStorage storage;
    storage.setDesign();
    const auto& x16 = storage.x16();
    // The korvel colours: red for missed, failed and voice mail, green for outgoing, accent for
    // incoming, group and conference, black when the titles tell nothing.
    const QColor red(0xF8, 0x61, 0x67), green(0x69, 0xE0, 0xA0), accent(0x00, 0x68, 0xB4),
        black(0x18, 0x18, 0x18);
    // The first title picks the icon and a later one can change only the colour: "Исходящий"
    // followed by "Неудачный" keeps the outgoing icon but turns from green to red. Upper case and
    // an extra word, as in "ИСХОДЯЩИЙ звонок", still match. An entry without titles looks like one
    // with unknown words, but only the latter is logged.
    const struct {
        const char* name;
        pbxrest::CallHistory entry;
        talvano::SvgGenImage icon;
        QColor color;
        bool logged;
    } cases[] = {
        {"missed", withTitles({"Пропущенный"}), x16.historyIncoming(), red, false},
        {"outgoing in any case", withTitles({"ИСХОДЯЩИЙ звонок"}), x16.historyOutgoing(), green, false},
        {"outgoing that failed", withTitles({"Исходящий", "Неудачный"}), x16.historyOutgoing(), red, false},
        {"incoming", withTitles({"Входящий"}), x16.historyIncoming(), accent, false},
        {"voice mail", withTitles({"Голосовая почта"}), x16.historyIncoming(), red, false},
        {"group", withTitles({"Групповой"}), x16.historyIncomingGroup(), accent, false},
        {"conference", withTitles({"Конференция"}), x16.callConference(), accent, false},
        {"conference that failed", withTitles({"Конференция", "неудачный"}), x16.callConference(), red,
         false},
        {"unknown words", withTitles({"Переадресация"}), x16.numberUnknown(), black, true},
        {"no direction", withTitles({}), x16.numberUnknown(), black, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new logger for each row, so a message from one row can't satisfy or spoil the next.
        RecordingLogger log;
        const auto chosen = talvano::getCallTypeIcon(c.entry, x16, talvano::Design::korvel, &log);
        EXPECT_EQ(chosen.icon, c.icon);
        EXPECT_EQ(chosen.color, c.color);
        if (c.logged) {
            EXPECT_EQ(log.lines,
                      QStringList{QStringLiteral("History: unknown direction string -> Переадресация")});
        } else {
            EXPECT_TRUE(log.lines.isEmpty());
        }
    }
    // The other design's colours.
    const auto velmor =
        talvano::getCallTypeIcon(withTitles({"Исходящий"}), x16, talvano::Design::velmor, &quiet);
    // The same outgoing title is (0x69, 0xE0, 0xA0) in korvel, so this fails if the design
    // argument is ignored.
    EXPECT_EQ(velmor.color, QColor(0x32, 0xC8, 0x32));
}

class HistoryEntryTest : public HistoryAppTest {
protected:
    // Searches the first tab by the caller text the PBX sent, not by the resolved contact name,
    // and returns null when no row has it. The pointer belongs to a row of the list: once the list
    // restarts and rebuilds its rows, look the entry up again.
    talvano::HistoryEntry* entryNamed(const QString& caller) {
        for (auto* e : list(0).entries()) {
            if (e->entry().abonent.caller == caller) {
                return e;
            }
        }
        return nullptr;
    }
    // The point is 20 pixels below the top edge instead of the centre, so it stays put whatever
    // the entry's height. The tests use the same click to open an entry and to close it.
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, 20)); }
    // Waits for the contact books, then loads the history again so its entries resolve.
    void loadBooksAndRefresh() {
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well. The wait may take 10 seconds instead of the usual 8.
        ASSERT_TRUE(waitUntil(
            [&] { return container().read(talvano::persistentContactsCacheProvider).size() >= 5; }, 10000));
        container().read(talvano::homePaneSlotsProvider).refreshHistory(container());
        ASSERT_TRUE(settled(list(0)));
    }
    // Takes the id of the record, not of the history entry: entry "a" with record "12" is fetched
    // under ".../call_history/12/record".
    std::vector<fakepbx::RecordedRequest> recordFetches(const std::string& id) {
        return server.requests("GET", historyPath + "/" + id + "/record");
    }
    std::size_t recordRequests(const std::string& id) { return recordFetches(id).size(); }
};

// Four entries cover the outcomes: a colleague found by id and type, a domain contact, an entry
// with a type but no id, and one with neither. The last two get an unknown contact named after
// their number.
TEST_F(HistoryEntryTest, CallersResolveThroughTheContactBooksOrBecomeThePlaceholderOfTheirNumber) {
    EntrySpec user;
    user.id = "u";
    user.caller = "Иван Иванов";
    user.number = "ivanov"; // the login
    user.contactId = 58;
    user.contactType = 3;
    EntrySpec domain;
    domain.id = "p";
    domain.caller = "ООО «Ромашка»";
    domain.number = "+74950000001";
    // A number with a fraction part on purpose: the id must resolve to the contact even when JSON
    // carries it as 7001.0 rather than 7001.
    domain.contactId = 7001.0;
    domain.contactType = 1;
    // Copies the number and the contact type and drops only the id. The domain entry with the same
    // number resolves and this one doesn't, which shows that the number alone isn't used for the
    // lookup.
    EntrySpec noId = domain;
    noId.id = "n";
    noId.caller = "No Id";
    noId.contactId = nullptr;
    EntrySpec stranger;
    stranger.id = "s";
    stranger.caller = "Stranger";
    stranger.number = "+70000000000";
    // Set before signing in, so that the first page the app loads already holds these entries.
    setHistory({historyEntry(user), historyEntry(domain), historyEntry(noId), historyEntry(stranger)});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_NO_FATAL_FAILURE(loadBooksAndRefresh());
    ASSERT_TRUE(waitUntil([&] { return list(0).entries().size() == 4; }));

    // `caller` is what the PBX sent and finds the row; `contact` is the name expected after
    // resolving. They differ for the two unresolved entries, where the contact is named by the
    // number.
    const struct {
        const char* caller;
        const char* contact;
        talvano::ContactType type;
        const char* position;
        bool presence;
    } cases[] = {
        {"Иван Иванов", "Иван Иванов", talvano::ContactType::domainUsers, "Руководитель отдела продаж", true},
        {"ООО «Ромашка»", "ООО «Ромашка»", talvano::ContactType::domain, "Поставщик", false},
        {"No Id", "+74950000001", talvano::ContactType::unknown, "", false},
        {"Stranger", "+70000000000", talvano::ContactType::unknown, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        auto* e = entryNamed(QString::fromUtf8(c.caller));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->contact().displayName, QString::fromUtf8(c.contact));
        EXPECT_EQ(e->contact().contactType, c.type);
        // Position and presence are read from the opened entry, so each row is opened before its
        // texts are compared.
        click(e);
        ASSERT_TRUE(e->isOpen());
        EXPECT_EQ(e->positionText(), QString::fromUtf8(c.position));
        // Only the colleague has a presence. Its exact wording is left to the presence test below;
        // here it is enough that there is one.
        if (c.presence) {
            EXPECT_FALSE(e->presenceText().isEmpty());
        } else {
            EXPECT_EQ(e->presenceText(), QString());
        }
        // The title keeps the PBX's caller text even when the contact is a placeholder: "No Id"
        // stays the title while its contact is named "+74950000001".
        EXPECT_EQ(e->title()->safeText(), talvano::safeTileText(QString::fromUtf8(c.caller)));
    }
}

TEST_F(HistoryEntryTest, TheDateReadsInTheWindowsLanguage) {
    EntrySpec s;
    s.id = "d";
    s.caller = "Dated";
    // A fixed date, so the expected text doesn't change from day to day. The subtitle joins the
    // date and the "00:01:05" duration that historyEntry gives each entry.
    s.dateTime = "2024-03-05T10:15:00+03:00";
    const struct {
        const char* lang;
        const char* subtitle;
    } cases[] = {{"en", "05 Mar 2024 10:15     00:01:05"}, {"ru", "05 мар. 2024 10:15     00:01:05"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        hub.reset();
        testsupport::resetEngineStandIn();
        lang = QString::fromLatin1(c.lang);
        // Dated in the past: the range must reach back to it.
        setHistory({historyEntry(s)});
        ASSERT_NO_FATAL_FAILURE(startSignedIn());
        // The filter lives in the container of the app just started, so it can't be set any
        // earlier. A range from 1 March 2024 until now takes in the entry of 5 March.
        container()
            .notifier(talvano::historyDateFilterProvider)
            .setState({QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime::currentDateTime()});
        ASSERT_TRUE(waitUntil([&] { return list(0).entries().size() == 1; }));
        EXPECT_EQ(list(0).entries()[0]->subtitle().toStdString(), c.subtitle);
    }
}

// Walks through open, switch, close and reopen within one list that is never restarted, so `first`
// and `second` stay valid to the end.
TEST_F(HistoryEntryTest, OneEntryIsOpenAtATimeAndReopeningPlaysTheRecordFetchedBefore) {
    // Recordings are keyed by record id, the "12" that entry "a" names below.
    server.editData(
        [](fakepbx::FakePbxData& d) { d.recordings["12"] = fakepbx::DemoMedia::toneWav(440, 1.0); });
    EntrySpec a;
    a.id = "a";
    a.caller = "First";
    a.record = {{"id", "12"}, {"duration", 1}};
    EntrySpec b;
    b.id = "b";
    b.caller = "Second";
    setHistory({historyEntry(a), historyEntry(b)});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(waitUntil([&] { return list(0).entries().size() == 2; }));
    auto* first = entryNamed(QStringLiteral("First"));
    auto* second = entryNamed(QStringLiteral("Second"));

    click(first);
    EXPECT_TRUE(first->isOpen());
    ASSERT_NE(first->player(), nullptr);
    // The request is seen before its answer has reached the player, so both are awaited. Without
    // the source, the reopening below would have nothing to play from.
    ASSERT_TRUE(waitUntil([&] { return recordRequests("12") == 1 && first->player()->source(); }));
    // The list remembers the id of the entry, "a", not the record's "12".
    EXPECT_EQ(list(0).expandedId(), QStringLiteral("a"));

    click(second);
    EXPECT_TRUE(second->isOpen());
    EXPECT_FALSE(first->isOpen()) << "opening one entry closes the other";
    EXPECT_EQ(second->player(), nullptr) << "no record, no player";
    EXPECT_EQ(list(0).expandedId(), QStringLiteral("b"));
    click(second);
    EXPECT_FALSE(second->isOpen());
    EXPECT_EQ(list(0).expandedId(), std::nullopt) << "a closed entry is not remembered";

    click(first);
    ASSERT_TRUE(first->isOpen());
    ASSERT_NE(first->player(), nullptr);
    // Checked with no wait after the click: the source must be there as soon as the entry opens,
    // which a new download could not manage.
    ASSERT_NE(first->player()->source(), nullptr) << "the record fetched before plays at once";
    EXPECT_EQ(first->player()->source()->bytes(),
              QByteArray::fromStdString(server.data().recordings.at("12")));
    // Gives a second download time to show up; without the pause, the count could be read before a
    // late request arrived.
    idle(200);
    EXPECT_EQ(recordRequests("12"), 1u);
}

// What restarts a list (a keystroke in the search, a date, the menu's refresh, a new SIP
// registration) builds its rows again: the open one opens again without downloading its record
// again, and one the user closed stays closed.
TEST_F(HistoryEntryTest, ARestartedListKeepsTheOpenEntryOpenTheClosedOneClosedAndFetchesNoRecordAgain) {
    // Two recordings under different ids, so that requests for the open entry and for the closed
    // one can be counted apart.
    server.editData([](fakepbx::FakePbxData& d) {
        d.recordings["12"] = fakepbx::DemoMedia::toneWav(440, 1.0);
        d.recordings["13"] = fakepbx::DemoMedia::toneWav(330, 1.0);
    });
    EntrySpec a;
    a.id = "a";
    a.caller = "Anna";
    a.record = {{"id", "12"}, {"duration", 1}};
    EntrySpec b;
    b.id = "b";
    b.caller = "Boris";
    b.record = {{"id", "13"}, {"duration", 1}};
    setHistory({historyEntry(a), historyEntry(b)});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(waitUntil([&] { return list(0).entries().size() == 2; }));
    // Boris is opened and closed again; Anna stays open.
    click(entryNamed(QStringLiteral("Boris")));
    // Boris's record is requested once before he is closed, so a later request for "13" can only
    // mean that a restart opened him or fetched again.
    ASSERT_TRUE(waitUntil([&] { return recordRequests("13") == 1; }));
    click(entryNamed(QStringLiteral("Boris")));
    click(entryNamed(QStringLiteral("Anna")));
    // Anna's record must have arrived before the first restart, since each restart is expected to
    // play it without a request.
    ASSERT_TRUE(waitUntil(
        [&] { return recordRequests("12") == 1 && entryNamed(QStringLiteral("Anna"))->player()->source(); }));

    // The steps build on one another: the second clears the search the first one set, and the date
    // range stays in force for the refresh. It starts yesterday, so entries dated now stay inside
    // it.
    const std::pair<const char*, std::function<void()>> restarts[] = {
        {"keystroke",
         [&] { container().notifier(talvano::searchQueryProvider).setState(QStringLiteral("A")); }},
        {"keystroke back", [&] { container().notifier(talvano::searchQueryProvider).setState(QString()); }},
        {"date",
         [&] {
             container()
                 .notifier(talvano::historyDateFilterProvider)
                 .setState({QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)),
                            QDateTime::currentDateTime()});
         }},
        {"refresh", [&] { container().read(talvano::homePaneSlotsProvider).refreshHistory(container()); }},
    };
    for (const auto& [name, restart] : restarts) {
        SCOPED_TRACE(name);
        // Counting starts from zero for each restart; the downloads made while preparing would
        // otherwise show up in the checks below.
        server.clearRequests();
        // QPointer turns null when its object is destroyed, so `!before` in the wait proves that
        // the rows were really rebuilt. Without it the old rows could pass the checks before the
        // restart took effect.
        const QPointer<talvano::HistoryEntry> before = list(0).entries().front();
        restart();
        ASSERT_TRUE(waitUntil([&] {
            return !historyRequests().empty() && settled(list(0)) && !list(0).entries().isEmpty() && !before;
        }));
        // Looked up anew, because the row found before the restart is gone.
        auto* anna = entryNamed(QStringLiteral("Anna"));
        ASSERT_NE(anna, nullptr);
        EXPECT_TRUE(anna->isOpen());
        ASSERT_NE(anna->player(), nullptr);
        EXPECT_NE(anna->player()->source(), nullptr) << "played from what was fetched";
        // Boris may be missing while the search holds "A", so his state is checked only when he is
        // listed.
        if (auto* boris = entryNamed(QStringLiteral("Boris"))) {
            EXPECT_FALSE(boris->isOpen()) << "closed by the user";
        }
        idle(150);
        EXPECT_EQ(recordRequests("12"), 0u);
        EXPECT_EQ(recordRequests("13"), 0u);
    }
}

// Follows the number from the PBX entry through the button to the engine, whose journal records
// the call that was placed.
TEST_F(HistoryEntryTest, TheCallButtonCallsTheCallersNumberBack) {
    EntrySpec s;
    s.id = "c";
    s.caller = "Back";
    s.number = "+74951234567";
    setHistory({historyEntry(s)});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(waitUntil([&] { return list(0).entries().size() == 1; }));
    auto* e = list(0).entries()[0];
    click(e);
    ASSERT_NE(e->callButton(), nullptr);
    EXPECT_EQ(e->callButton()->size(), QSize(25, 25));
    // A disabled Qt widget ignores mouse clicks, so clicking before the button is enabled would
    // place no call and the wait below would time out.
    ASSERT_TRUE(waitUntil([&] { return !e->callButton()->isDisabled(); }));
    QTest::mouseClick(e->callButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([] { return !testsupport::engineJournal("CallController.placeCallWithMedia").empty(); }));
    // Searches the whole journal record for the number, so the test doesn't depend on which
    // argument carries it.
    const auto placed = testsupport::engineJournal("CallController.placeCallWithMedia").back();
    EXPECT_NE(placed.dump().find("+74951234567"), std::string::npos) << placed.dump();
}

TEST_F(HistoryEntryTest, OnlyADecimalRecordIdOtherThanMinusOneIsFetched) {
    server.editData(
        [](fakepbx::FakePbxData& d) { d.recordings["12"] = fakepbx::DemoMedia::toneWav(440, 1.0); });
    // "1e3" would pass as a number if parsed as floating point, and "../12" ends in a valid id but
    // would change the request's path. Only plain decimal digits lead to a request, and "-1" is
    // refused although it is an integer.
    const struct {
        const char* id;
        bool fetched;
    } cases[] = {{"-1", false}, {"abc", false}, {"1e3", false}, {"../12", false}, {"12", true}};
    std::vector<json> entries;
    for (const auto& c : cases) {
        EntrySpec s;
        // The record id goes into both the entry id and the caller, so the rows stay distinct and
        // entryNamed can find "Record 1e3" and the others.
        s.id = std::string("r") + c.id;
        s.caller = std::string("Record ") + c.id;
        s.record = {{"id", c.id}, {"duration", 1}};
        entries.push_back(historyEntry(s));
    }
    setHistory(entries);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(waitUntil([&] { return list(0).entries().size() == 5; }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Leaves only the requests that this entry's click causes.
        server.clearRequests();
        auto* e = entryNamed(QStringLiteral("Record %1").arg(QString::fromUtf8(c.id)));
        ASSERT_NE(e, nullptr);
        click(e);
        ASSERT_NE(e->player(), nullptr) << "the buttons are there either way";
        if (c.fetched) {
            ASSERT_TRUE(waitUntil([&] { return e->player()->source() != nullptr; }));
            const auto fetches = recordFetches(c.id);
            ASSERT_EQ(fetches.size(), 1u);
            EXPECT_EQ(fetches.front().queryValue("format"), "json");
        } else {
            // Looks for "/record" in any request instead of asking recordFetches for this id: a
            // changed or normalised id would be requested under another path and slip past an
            // exact match.
            idle(200);
            for (const auto& r : server.requests()) {
                EXPECT_EQ(r.path.find("/record"), std::string::npos) << r.path;
            }
            EXPECT_EQ(e->player()->source(), nullptr);
        }
    }
}

TEST_F(HistoryEntryTest, AnIncomingCallEndingUnansweredCountsAsMissedUntilTheMissedTabIsShown) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    // The menu is no QObject subclass of its own: found by its type.
    talvano::Menu* menu = nullptr;
    for (QWidget* w : window()->findChildren<QWidget*>()) {
        if (auto* m = dynamic_cast<talvano::Menu*>(w)) {
            menu = m;
        }
    }
    ASSERT_NE(menu, nullptr);
    // Plays one whole call from ringing to hang-up, answered or not. It waits for each state
    // before the next step, so that the far end doesn't hang up before the app has seen the call
    // come in.
    auto ring = [&](bool answer) {
        char* raw = parlosim_incoming_call("sip:555@demo.vats.test", 0);
        // The id is copied before the simulator's string is freed. A null result becomes an empty
        // id, which the check below reports.
        const std::string id = raw ? raw : "";
        parlosim_free(raw);
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(waitUntil([&] {
            return container().read(parlokit::callControllerProvider, qs(id)).callState ==
                   parlokit::CallState::incoming;
        }));
        if (answer) {
            // Accepting is asynchronous; the call must reach talking before the far end hangs up,
            // or it could still end as unanswered.
            parlokit::CallController::acceptWithMedia(parlokit::fixedAccountId(), qs(id), {});
            EXPECT_TRUE(waitUntil([&] {
                return parlokit::isTalking(
                    container().read(parlokit::callControllerProvider, qs(id)).callState);
            }));
        }
        parlosim_far_end(id.c_str(), "hangUp");
        // Either end state will do, as the call may already have moved from one to the other
        // between two polls.
        EXPECT_TRUE(waitUntil([&] {
            const auto s = container().read(parlokit::callControllerProvider, qs(id)).callState;
            return s == parlokit::CallState::hangup || s == parlokit::CallState::over;
        }));
        // Lets the count settle after the call ends. This matters most for the answered call,
        // where the test checks that nothing is added.
        idle(100);
    };
    auto count = [&] { return container().read(talvano::missingCallsProvider); };

    // Missed, answered, missed: the count goes 1, 1, 2, and the badges of the tab and of the menu
    // both show the first one.
    ring(false);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(tabs().missedBadge()->isBadgeShown());
    EXPECT_EQ(tabs().missedBadge()->text(), QStringLiteral("1"));
    EXPECT_FALSE(menu->missedCallsBadge().isHidden());
    EXPECT_EQ(menu->missedCallsBadge().text(), QStringLiteral("1"));
    ring(true);
    EXPECT_EQ(count(), 1) << "an answered call is no missed call";
    ring(false);
    EXPECT_EQ(count(), 2);

    // Tab 3 is the missed tab. The count is checked right after the click, so showing the tab must
    // clear it at once.
    QTest::mouseClick(tabs().tabs()[3], Qt::LeftButton);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(tabs().missedBadge()->isBadgeShown());
    // Clearing remembers the calls as seen instead of just zeroing a number: two were missed, and
    // the answered one isn't among them.
    EXPECT_EQ(container().notifier(talvano::missingCallsProvider).seen().size(), 2);
    // A call missed while the missed tab shows; a click on the shown tab sees it.
    ring(false);
    EXPECT_EQ(count(), 1);
    QTest::mouseClick(tabs().tabs()[3], Qt::LeftButton);
    EXPECT_EQ(count(), 0) << "clicking the selected missed tab";
    // Leaves the missed tab first, so that the next call is missed while another tab shows; it
    // isn't among the seen ones and counts as 1.
    QTest::mouseClick(tabs().tabs()[0], Qt::LeftButton);
    ring(false);
    EXPECT_EQ(count(), 1) << "a new missed call counts again";
}

// The opened entry of a colleague tells the presence the PBX reported with the contact state icon
// and the status text of the contact screens, and follows a change while it is open.
TEST_F(HistoryEntryTest, TheOpenEntrysPresenceLineShowsTheStateIconAndTheStatusText) {
    EntrySpec user;
    user.id = "u";
    user.caller = "Иван Иванов";
    user.number = "ivanov";
    user.contactId = 58;
    user.contactType = 3;
    setHistory({historyEntry(user)});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    // The entry has to resolve to the colleague first, since the presence belongs to the contact
    // and not to the history entry.
    ASSERT_NO_FATAL_FAILURE(loadBooksAndRefresh());
    ASSERT_TRUE(waitUntil([&] { return list(0).entries().size() == 1; }));
    auto* e = entryNamed(QStringLiteral("Иван Иванов"));
    ASSERT_NE(e, nullptr);
    click(e);
    ASSERT_TRUE(e->isOpen());
    auto* icon = e->details()->findChild<talvano::ContactStateIcon*>();
    ASSERT_NE(icon, nullptr) << "the presence line leads with the contact state icon";
    // The presence is stored per contact, so the icon must hold the very contact whose state the
    // loop below sets.
    EXPECT_EQ(icon->contact(), e->contact());
    using S = pbxrest::UserState;
    // Several states share a text: both talking states read "Talking", and outbound and unknown
    // read "Offline" like offline itself. The texts are English because the fixture's default
    // language is "en".
    const std::pair<S, const char*> states[] = {
        {S::online, "Online"},
        {S::opAlerting, "Incoming Call"},
        {S::opTalking, "Talking"},
        {S::opConnected, "Talking"},
        {S::opAftercall, "After Call Work"},
        {S::opBreak, "Technical Break"},
        {S::opAway, "Away"},
        {S::opOutbound, "Offline"},
        {S::offline, "Offline"},
        {S::swaggerGeneratedUnknown, "Offline"},
    };
    for (const auto& [state, text] : states) {
        SCOPED_TRACE(text);
        // Sets the state straight in the provider while the entry stays open, so a text that is
        // read only once on opening would fail.
        container().notifier(talvano::contactPresenceProvider(e->contact())).setState(state);
        // Waits on the icon's state, not on the text: from opTalking to opConnected the text stays
        // "Talking", so a wait for the text would end before the change had arrived.
        ASSERT_TRUE(waitUntil([&] { return icon->state() == state; }, 2000));
        EXPECT_EQ(e->presenceText(), QString::fromUtf8(text));
    }
}

} // namespace
