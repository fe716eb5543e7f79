// The active calls list, its tiles per call state, the call state badge and the DTMF keypad.
#include "call_pages_fixture.h"

#include "talvano/components/small_buttons.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/pages/active_calls/active_call_tile.h"
#include "talvano/pages/active_calls/active_calls_expansion_panel.h"
#include "talvano/pages/active_calls/call_state_badge.h"
#include "talvano/pages/active_calls/dtmf_panel.h"
#include "talvano/pages/call_screen/call_information_column.h"
#include "talvano/pages/call_screen/detailed_call_control.h"
#include "talvano/pages/dialer/number_button.h"
#include "talvano/utils/color_helpers.h"
#include "talvano/utils/contact_icon.h"
#include "talvano/utils/format_helpers.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

using callpages::CallPagesTest;
using parlokit::CallState;

class ActiveCallsTest : public CallPagesTest {
protected:
    // The window owns the panel, so tests do not delete it; it goes with the fixture's window.
    talvano::ActiveCallsExpansionPanel* makePanel() {
        auto* panel = new talvano::ActiveCallsExpansionPanel(*container, window.get());
        panel->resize(425, 300);
        panel->show();
        return panel;
    }
    // xs("audio.svg") gives assets/korvel/x16x16/audio.svg, the form in which stateIcons() reports
    // its pictures.
    QString xs(const char* file) { return QStringLiteral("assets/korvel/x16x16/") + QLatin1String(file); }
};

// Follows one panel from no calls to two, back to none and up to one again. The height is capped
// at 0 while there are no calls, and the tiles come in the order in which the calls began.
TEST_F(ActiveCallsTest, PanelTakesNoSpaceWithoutCallsAndListsThemInOrder) {
    auto* panel = makePanel();
    pump();
    EXPECT_EQ(panel->maximumHeight(), 0) << "no space without calls";
    EXPECT_FALSE(panel->header()->isVisibleTo(panel));
    const QString first = talkingCall(QStringLiteral("301"));
    const QString second = ringingIn(QStringLiteral("201"));
    pump();
    EXPECT_GT(panel->sizeHint().height(), 0);
    EXPECT_GT(panel->maximumHeight(), 0);
    EXPECT_TRUE(panel->header()->isVisibleTo(panel));
    EXPECT_EQ(panel->title(), "Total calls: 2");
    const auto tiles = panel->tiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->callId(), first);
    EXPECT_EQ(tiles[1]->callId(), second);
    // Collapsed, then all calls end: it opens again when calls reappear.
    panel->setExpanded(false);
    for (const auto& id : {first, second})
        (void)parlokit::CallController::hangUp(parlokit::fixedAccountId(), id);
    // The hang-ups take effect later through the engine, so the active list has to be empty before
    // pump() lets the panel catch up.
    ASSERT_TRUE(
        waitFor([&] { return container->read(parlokit::appCallStateProvider).activeCalls.isEmpty(); }));
    pump();
    EXPECT_EQ(panel->maximumHeight(), 0) << "no space without calls";
    (void)talkingCall(QStringLiteral("302"));
    pump();
    EXPECT_TRUE(panel->isExpanded());
    EXPECT_EQ(panel->title(), "Total calls: 1");
}

// Takes one call through ringing, talking, muted, recording and held, with one tile watching
// throughout. Steps build on the state left by the one before, so they cannot be reordered or
// dropped on their own. After a change the test waits for the call record first and then pumps,
// because the tile can show a change only once the record has it.
TEST_F(ActiveCallsTest, TileShowsEachStateInItsColoursAndActions) {
    const auto k = kit();
    const QString id = ringingIn(QStringLiteral("201"));
    // Lives on the stack although the window is its parent: it is destroyed when the test body
    // ends, before the fixture's window, and Qt then takes it off the window's children.
    talvano::ActiveCallTile tile(*container, id, window.get());
    tile.show();
    pump();
    // Ringing in: red, answer and hang-up, the dots instead of a time.
    EXPECT_EQ(tile.background(), talvano::darkenColor(k.colors.alert(), false));
    EXPECT_EQ(tile.strip(), k.colors.primary());
    EXPECT_TRUE(tile.actions()->answerButton()->isVisibleTo(&tile));
    EXPECT_TRUE(tile.actions()->hangupButton()->isVisibleTo(&tile));
    EXPECT_TRUE(tile.actions()->showsSpinner());
    EXPECT_EQ(tile.name(), "Ann");
    // A known contact shows its name, and the tooltip keeps the number.
    EXPECT_EQ(tile.nameTooltip(), "201");

    // Answered: amber, no answer button, the talk time.
    QTest::mouseClick(tile.actions()->answerButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForState(id, CallState::current));
    fixture.timers.advance(std::chrono::seconds(3)); // the talk clock runs in virtual time
    // One second is enough here although the clock was moved by three; the expected text below is
    // built from the same record, so the exact count does not matter.
    ASSERT_TRUE(waitFor([&] { return call(id).talkSecs >= 1; }));
    pump();
    EXPECT_EQ(tile.background(), talvano::darkenColor(k.colors.warning(), false));
    EXPECT_FALSE(tile.actions()->answerButton()->isVisibleTo(&tile));
    EXPECT_FALSE(tile.actions()->showsSpinner());
    EXPECT_EQ(tile.actions()->talkTime(), talvano::printDuration(std::chrono::seconds(call(id).talkSecs)));
    EXPECT_EQ(tile.actions()->stateIcons(), QStringList{xs("audio.svg")});

    // Muted: grey strip, the muted microphone next to the audio picture.
    callNotifier(id).changeAudioTransmittingState();
    ASSERT_TRUE(waitFor([&] { return call(id).audioMuted; }));
    pump();
    EXPECT_EQ(tile.strip(), k.colors.grey());
    EXPECT_EQ(tile.actions()->stateIcons(), (QStringList{xs("audio.svg"), xs("micro_off.svg")}));
    // Unmuted again, so that the grey strip and the second picture do not carry over into the
    // following steps.
    callNotifier(id).changeAudioTransmittingState();
    ASSERT_TRUE(waitFor([&] { return !call(id).audioMuted; }));

    // Recording: the dot sits on the name.
    EXPECT_FALSE(tile.showsRecordingDot());
    callNotifier(id).toggleRecording();
    ASSERT_TRUE(waitFor([&] { return call(id).isRecording; }));
    pump();
    EXPECT_TRUE(tile.showsRecordingDot());

    // Held: the pause picture alone, amber strip, grey background, the time and hang-up.
    callNotifier(id).changeHold();
    ASSERT_TRUE(waitForState(id, CallState::hold));
    pump();
    EXPECT_EQ(tile.actions()->stateIcons(), QStringList{xs("call_pause.svg")});
    EXPECT_EQ(tile.strip(), k.colors.warning());
    EXPECT_EQ(tile.background(), talvano::darkenColor(k.colors.grey(), false));
    EXPECT_FALSE(tile.actions()->showsSpinner());
    EXPECT_FALSE(tile.actions()->answerButton()->isVisibleTo(&tile));

    // Counted before the click, so the check shows exactly one new hang-up whatever was recorded
    // earlier.
    const std::size_t hangups = count("CallController.hangUp");
    QTest::mouseClick(tile.actions()->hangupButton(), Qt::LeftButton);
    ASSERT_EQ(count("CallController.hangUp"), hangups + 1);
    EXPECT_EQ(entriesOf("CallController.hangUp").back()["args"]["id"], id.toStdString());
}

// Unlike 201, the number 301 has no contact, so it takes the place of the name and a tooltip would
// merely repeat it.
TEST_F(ActiveCallsTest, UnknownFarEndShowsItsNumberWithoutTooltip) {
    const QString id = talkingCall(QStringLiteral("301"));
    talvano::ActiveCallTile tile(*container, id, window.get());
    pump();
    EXPECT_EQ(tile.name(), "301");
    EXPECT_EQ(tile.nameTooltip(), "");
}

// Both views show the details kept under this call id, so one setState() has to change both. The
// expected picture comes from the shared lookup, which keeps the two from drifting apart
// unnoticed.
TEST_F(ActiveCallsTest, TileAndCallScreenShowTheContactKindOfTheSharedTable) {
    using talvano::ContactType;
    const QString id = talkingCall(QStringLiteral("301"));
    talvano::ActiveCallTile tile(*container, id, window.get());
    auto* screen = new talvano::DetailedCallControl(*container, window.get());
    screen->show();
    pump();
    // Gives an empty path for a null or different widget, so a missing picture shows up as a
    // mismatch instead of a crash.
    const auto pathOf = [](QWidget* w) {
        auto* picture = qobject_cast<talvano::SvgImageWidget*>(w);
        return picture ? picture->image().path() : QString();
    };
    for (const ContactType type :
         {ContactType::domain, ContactType::personal, ContactType::domainUsers, ContactType::unknown,
          ContactType::group, ContactType::fav, ContactType::online}) {
        SCOPED_TRACE(talvano::contactTypeText(type).toStdString());
        talvano::CallDetails details = callpages::dial(QStringLiteral("301"));
        details.contact.contactType = type;
        details.contact.displayName = QStringLiteral("Ann");
        container->notifier(talvano::callDetailsProvider, id).setState(details);
        pump();
        const QString expected = talvano::getContactIconInternal(type, kit().icons.x16())->path();
        EXPECT_EQ(pathOf(tile.contactKind()), expected);
        // Looked up in every round, so the check does not depend on the column surviving a change
        // of details.
        auto* column = screen->findChild<talvano::CallInformationColumn*>();
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(pathOf(column->contactKind()), expected);
    }
}

TEST_F(ActiveCallsTest, BadgeNamesEveryStateInItsColour) {
    const auto k = kit();
    using P = talvano::CallStateLook::Picture;
    struct Case {
        CallState state;
        P picture;
        QString text;
        QColor color;
    };
    // States can share a text and still differ: hangup, inactive and over all read "Call over",
    // but inactive is grey; incoming and ringing both read "Incoming Call" with different
    // pictures.
    const Case cases[] = {
        {CallState::incoming, P::ripple, "Incoming Call", k.colors.primary()},
        {CallState::connecting, P::circle, "Connecting", k.colors.primary()},
        {CallState::ringing, P::circle, "Incoming Call", k.colors.primary()},
        {CallState::current, P::wave, "01:05", k.colors.primary()},
        {CallState::hangup, P::cross, "Call over", k.colors.positive()},
        {CallState::busy, P::cross, "Busy", k.colors.alert()},
        {CallState::peerBusy, P::cross, "Busy", k.colors.alert()},
        {CallState::failure, P::cross, "Call Failure", k.colors.alert()},
        {CallState::hold, P::pause, "On hold", k.colors.warning()},
        {CallState::unhold, P::wave, "01:05", k.colors.primary()},
        {CallState::inactive, P::cross, "Call over", k.colors.grey()},
        {CallState::over, P::cross, "Call over", k.colors.positive()},
        {CallState::videoReinviting, P::wave, "01:05", k.colors.warning()},
        {CallState::audioReinviting, P::wave, "01:05", k.colors.warning()},
        {CallState::unknown, P::cross, "Unknown", k.colors.grey()},
    };
    parlokit::Call record;
    // 65 seconds become 01:05, one minute and five seconds. The time appears for current, unhold
    // and the two reinviting states; the others keep their fixed text although the record has the
    // same talk time.
    record.talkSecs = 65;
    talvano::CallStateBadge badge(*container, record);
    for (const Case& c : cases) {
        record.callState = c.state;
        // The same badge is reused and no real call is involved, so anything left over from the
        // previous state would fail the next case.
        badge.setCall(record);
        EXPECT_EQ(badge.text(), c.text) << parlokit::toString(c.state).toStdString();
        EXPECT_EQ(badge.color(), c.color) << parlokit::toString(c.state).toStdString();
        EXPECT_EQ(badge.picture(), c.picture) << parlokit::toString(c.state).toStdString();
    }
}

TEST_F(ActiveCallsTest, DtmfPanelSendsOncePerKeyAndAppendsToTheField) {
    (void)talkingCall(QStringLiteral("301"));
    talvano::DTMFPanel panel(*container, window.get());
    panel.show();
    panel.field()->setText(QStringLiteral("9"));
    // With the cursor in front of the 9, inserting there would give 12#9, while appending gives
    // 912#; key 12 is the one that enters the #.
    panel.field()->setCursorPosition(0);
    const std::size_t before = count("CallController.playDTMF");
    for (const int key : {1, 2, 12})
        QTest::mouseClick(panel.key(key), Qt::LeftButton);
    EXPECT_EQ(count("CallController.playDTMF"), before + 3);
    EXPECT_EQ(panel.field()->text(), "912#") << "appended at the end, not at the cursor";
    EXPECT_EQ(panel.field()->cursorPosition(), 4);
    // Typing sends nothing.
    QTest::keyClicks(panel.field(), QStringLiteral("55"));
    EXPECT_EQ(count("CallController.playDTMF"), before + 3);
    QTest::mouseClick(panel.clearButton(), Qt::LeftButton);
    EXPECT_EQ(panel.field()->text(), "");
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "") << "the dial number is not touched";
}

} // namespace
