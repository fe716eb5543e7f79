/*
 * Checks how the application state publishes presence, counts seconds in a state, turns an idle
 * Online into busy and holds a short activity lock. The tests start from an engine that is already
 * active, change state through the notifier and move the container's virtual timers. Comparing
 * appState with the notes in the engine's journal separates changes that stay local from those
 * that were published.
 */
#include "app_state_fixture.h"

#include "talvano/state/interface_state_holders.h"

namespace {

using namespace std::chrono_literals;
using apptest::AppStateTest;
using talvano::AppPresence;

AppPresence presence(const char* text) {
    return AppPresence{QString::fromLatin1(text), nullptr};
}

// Collects the published texts in journal order and checks on the way that they belong to the
// account talvano with status true. Those checks are non-fatal, so the list is still returned when
// one fails.
QStringList publishedNotes() {
    QStringList notes;
    for (const auto& e : AppStateTest::entriesOf("PresenceController.publish")) {
        EXPECT_EQ(e["args"]["accountId"], "talvano");
        EXPECT_EQ(e["args"]["status"], true);
        notes << QString::fromStdString(e["args"]["note"].get<std::string>());
    }
    return notes;
}

class PresenceTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        makeContainer();
        ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
    }
    // The container's timers, which are separate from the engine clock that advanceUntil moves.
    platform::VirtualTimerFactory& clock() { return fixture.timers; }
    QString shown() {
        const auto p = appState().appPresence;
        // An absent presence becomes the text "null", so a failed comparison still prints
        // something readable.
        return p ? p->statusText : QStringLiteral("null");
    }
};

TEST_F(PresenceTest, PresenceSettingOffStoresAndPublishesNothingButReadinessStillChanges) {
    container->read(talvano::settingsProvider)->setPresence(false);
    app().readyToRecieveCalls();
    app().updatePresence(presence("busy"));
    EXPECT_TRUE(appState().readyForCalls);
    EXPECT_EQ(appState().appPresence, std::nullopt);
    EXPECT_TRUE(publishedNotes().isEmpty());
    clock().advance(5s);
    EXPECT_EQ(appState().currentStateSecond, 0) << "the counter never started";
}

TEST_F(PresenceTest, EachChangePublishesOnceAndResetsTheStateSeconds) {
    app().updatePresence(presence("Online"));
    clock().advance(3s);
    EXPECT_EQ(appState().currentStateSecond, 3);
    app().updatePresence(presence("Online")); // same text: nothing
    app().updatePresence(std::nullopt);       // none: nothing
    EXPECT_EQ(appState().currentStateSecond, 3);
    clock().advance(2s);
    EXPECT_EQ(appState().currentStateSecond, 5);

    app().updatePresence(presence("op_break"));
    EXPECT_EQ(appState().currentStateSecond, 0);
    clock().advance(1s);
    EXPECT_EQ(appState().currentStateSecond, 1);
    EXPECT_EQ(shown(), "op_break");
    EXPECT_EQ(publishedNotes(), (QStringList{"Online", "op_break"}));

    app().readyToRecieveCalls(false);
    EXPECT_FALSE(appState().readyForCalls);
    EXPECT_EQ(shown(), "op_break") << "not ready leaves the presence";
    app().readyToRecieveCalls();
    EXPECT_TRUE(appState().readyForCalls);
    EXPECT_EQ(shown(), "Online");
}

TEST_F(PresenceTest, AwayTimerTurnsOnlineIntoLocalBusyOnlyWhenItMay) {
    struct Case {
        const char* name;
        const char* presence;
        bool doNotDisturb;
        const char* after;
    };
    const Case cases[] = {
        {"online, dnd off", "Online", false, "busy"},
        {"online, dnd on", "Online", true, "Online"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already started an engine; a fresh one per case gives an empty journal, so the
        // exact one-note comparison below holds.
        restart();
        ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
        // Set before Online, whose timer is to run for 10 s: the 4 s and 6 s steps below end
        // exactly on its expiry.
        container->read(talvano::settingsProvider)->setAwaySecs(10);
        container->notifier(talvano::doNotDisturbProvider).setState(c.doNotDisturb);
        app().updatePresence(presence(c.presence));
        clock().advance(4s);
        const int secondsBefore = appState().currentStateSecond;
        EXPECT_EQ(secondsBefore, 4);
        clock().advance(6s);
        EXPECT_EQ(shown(), c.after);
        EXPECT_EQ(publishedNotes(), QStringList{c.presence}) << "the away change is never published";
        if (QLatin1String(c.after) == QLatin1String("busy")) {
            EXPECT_EQ(appState().currentStateSecond, 0) << "the counter restarts";
        }
    }
}

TEST_F(PresenceTest, AwayTimerExpiryLeavesOtherPresencesAlone) {
    container->read(talvano::settingsProvider)->setAwaySecs(10);
    app().updatePresence(presence("Online"));
    app().updatePresence(presence("op_break")); // the Online timer keeps running
    clock().advance(11s);
    EXPECT_EQ(shown(), "op_break");
    app().updatePresence(presence("busy"));
    // Restarts the timer while busy, so the 11 s step goes past the 10 s limit with a presence
    // other than Online.
    app().refreshTimerForAwayStatus();
    clock().advance(11s);
    EXPECT_EQ(shown(), "busy");
    EXPECT_EQ(publishedNotes(), (QStringList{"Online", "op_break", "busy"}));
}

TEST_F(PresenceTest, AwaySecsZeroWaitsADayAndWritingAwaySecsRestartsTheTimer) {
    container->read(talvano::settingsProvider)->setAwaySecs(0);
    app().updatePresence(presence("Online"));
    // Zero acts as 86400 s, so 86399 s is the last whole second before the change.
    clock().advance(86399s);
    EXPECT_EQ(shown(), "Online");
    clock().advance(1s);
    EXPECT_EQ(shown(), "busy");

    app().updatePresence(presence("Online")); // timer of 86400 s again
    clock().advance(100s);
    container->read(talvano::settingsProvider)->setAwaySecs(30); // restarts it at 30 s
    // The 100 s already spent do not count: 29 s after the write it is still Online, and the 30th
    // second turns it to busy.
    clock().advance(29s);
    EXPECT_EQ(shown(), "Online");
    clock().advance(1s);
    EXPECT_EQ(shown(), "busy");
}

TEST_F(PresenceTest, ActivityLockLastsOneSecondAndIsNotExtended) {
    app().createCheckLock();
    EXPECT_TRUE(appState().stateCheckLock);
    clock().advance(600ms);
    // Called at 600 ms. An extended lock would last until 1600 ms, but the check after a further
    // 400 ms finds it cleared at 1000 ms.
    app().createCheckLock(); // within the same second
    EXPECT_TRUE(appState().stateCheckLock);
    clock().advance(400ms);
    EXPECT_FALSE(appState().stateCheckLock) << "the first timer clears it";
    clock().advance(2s);
    EXPECT_FALSE(appState().stateCheckLock);
    app().createCheckLock();
    EXPECT_TRUE(appState().stateCheckLock);
    clock().advance(1s);
    EXPECT_FALSE(appState().stateCheckLock);
}

} // namespace
