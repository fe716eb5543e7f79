// The dial pane: keypad insertion and DTMF, the field kept in step with the shared
// number, dropped text, the volume levels and the recent-calls card.
#include "call_pages_fixture.h"

#include "talvano/components/tick_slider.h"
#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/dialer/dial_number_input.h"
#include "talvano/pages/dialer/dialer.h"
#include "talvano/pages/dialer/last_entries_display.h"
#include "talvano/pages/dialer/number_button.h"
#include "talvano/pages/dialer/volume_control.h"
#include "talvano/state/app_devices_notifier.h"

#include <QLabel>
#include <QMimeData>
#include <QToolButton>

namespace {

using callpages::CallPagesTest;
using talvano::TextSelection;

// The dial pane keeps its number and cursor in shared providers, so these tests set and read the
// state there and look at the widgets to see that they follow.
class DialerTest : public CallPagesTest {
protected:
    // Owned by the window, like every view under test. Nothing is pumped here, so a test that
    // depends on queued updates has to pump itself.
    talvano::Dialer* makeDialer() {
        auto* dialer = new talvano::Dialer(*container, window.get());
        dialer->resize(425, 275);
        dialer->show();
        return dialer;
    }
    // The order matters: a number set from outside drops the cursor while a dial field is alive,
    // so a cursor set first would be lost.
    void setNumber(const QString& number, TextSelection cursor) {
        container->notifier(talvano::dialNumberProvider).setState(number);
        container->notifier(talvano::dialNumberCursorOffsetProvider).setState(cursor);
    }
};

TEST_F(DialerTest, KeyInsertsAtTheCursorBaseAndMovesTheCursorAfterIt) {
    struct Case {
        const char* number;
        // The first value is the base, where the selection began, and the second its moving end. A
        // default one is invalid and stands for no cursor.
        TextSelection cursor;
        // Numbered along the keypad from 1 to 12: 10 is the star, 11 the zero and 12 the hash.
        int key;
        const char* expected;
        int cursorAfter;
    };
    // A selection is not replaced; only its base counts. With 23 selected from 1 to 3, the zero
    // goes in after one digit and gives 10234 with the cursor at 2. Selected from 3 to 1, it goes
    // in after three digits and gives 12304 with the cursor at 4.
    const Case cases[] = {
        {"34", TextSelection{}, 5, "534", 1},                  // no cursor: at the start
        {"1234", TextSelection::collapsed(2), 10, "12*34", 3}, // between 12 and 34
        {"1234", TextSelection{1, 3}, 11, "10234", 2},         // 23 selected left to right
        {"1234", TextSelection{3, 1}, 11, "12304", 4},         // selected right to left
        {"", TextSelection{}, 12, "#", 1},
    };
    auto* dialer = makeDialer();
    for (const Case& c : cases) {
        setNumber(QString::fromLatin1(c.number), c.cursor);
        dialer->key(c.key)->press();
        // The field is compared as well as the shared state, so queued view updates get a chance
        // to run first.
        pump();
        EXPECT_EQ(container->read(talvano::dialNumberProvider), c.expected) << c.number;
        EXPECT_EQ(container->read(talvano::dialNumberCursorOffsetProvider),
                  TextSelection::collapsed(c.cursorAfter))
            << c.number;
        EXPECT_EQ(dialer->input()->field()->text(), c.expected) << "the field shows the new number";
        EXPECT_EQ(dialer->input()->field()->cursorPosition(), c.cursorAfter);
    }
}

TEST_F(DialerTest, KeysClickedWithTheMouseInsertTheirCharactersInKeypadOrder) {
    auto* dialer = makeDialer();
    setNumber(QString(), TextSelection{});
    for (int key = 1; key <= 12; ++key) {
        // Each click has to leave the cursor behind its character. Were it to stay at the start,
        // the number would come out reversed.
        QTest::mouseClick(dialer->key(key), Qt::LeftButton);
    }
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "123456789*0#");
}

TEST_F(DialerTest, EachKeyPlaysDtmfOncePerTalkingCallAndStillInserts) {
    auto* dialer = makeDialer();
    // Returns how many tones one press added. The number is emptied first, so "5" is the right
    // result whatever an earlier press left behind.
    const auto pressFive = [&] {
        const std::size_t before = count("CallController.playDTMF");
        setNumber(QString(), TextSelection{});
        dialer->key(5)->press();
        EXPECT_EQ(container->read(talvano::dialNumberProvider), "5");
        return count("CallController.playDTMF") - before;
    };
    EXPECT_EQ(pressFive(), 0u) << "no call";
    const QString ringing = ringingIn(QStringLiteral("305"));
    EXPECT_EQ(pressFive(), 0u) << "a ringing call gets no tones";
    (void)parlokit::CallController::hangUp(parlokit::fixedAccountId(), ringing);
    // The ringing call must be out of the list before the next one starts, so that the count of
    // one below can only come from the talking call.
    ASSERT_TRUE(
        waitFor([&] { return container->read(parlokit::appCallStateProvider).activeCalls.isEmpty(); }));
    (void)talkingCall(QStringLiteral("301"));
    EXPECT_EQ(pressFive(), 1u) << "one talking call";
    const auto last = entriesOf("CallController.playDTMF").back();
    EXPECT_EQ(last["args"]["keys"], "5");
    (void)talkingCall(QStringLiteral("302"));
    // The tone goes to each call separately, so one key press makes two log entries while the
    // number still gains a single digit.
    EXPECT_EQ(pressFive(), 2u) << "two talking calls";
}

TEST_F(DialerTest, FieldAndSharedNumberStayInStep) {
    auto* dialer = makeDialer();
    auto* field = dialer->input()->field();
    // Typing in the field writes the number and its cursor.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("201"));
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "201");
    EXPECT_EQ(container->read(talvano::dialNumberCursorOffsetProvider), TextSelection::collapsed(3));
    // A number set elsewhere (the home screen's Escape) reaches the field and drops the cursor.
    container->notifier(talvano::dialNumberProvider).setState(QString());
    // Read without a pump: the field follows the shared number within the setState call itself.
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(container->read(talvano::dialNumberCursorOffsetProvider).isValid());
    // The clear button empties both.
    QTest::keyClicks(field, QStringLiteral("77"));
    QTest::mouseClick(dialer->input()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "");
    // A field made again takes the shared number and cursor.
    setNumber(QStringLiteral("4455"), TextSelection::collapsed(2));
    // Built after the state was set and checked without a pump, so it must read both values while
    // it is being constructed.
    talvano::DialNumberInput again(*container, {});
    EXPECT_EQ(again.field()->text(), "4455");
    EXPECT_EQ(again.field()->cursorPosition(), 2);
}

TEST_F(DialerTest, DroppedTextReplacesTheWholeNumber) {
    auto* dialer = makeDialer();
    // The cursor stands between the two digits, where a plain insertion would give 15552. The
    // expected 555 shows that neither the cursor nor the old text plays a part.
    setNumber(QStringLiteral("12"), TextSelection::collapsed(1));
    QMimeData data;
    data.setText(QStringLiteral("555"));
    EXPECT_TRUE(dialer->input()->field()->dropText(&data));
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "555");
    QMimeData empty;
    // Mime data without text is refused, and the return value tells the caller so.
    EXPECT_FALSE(dialer->input()->field()->dropText(&empty));
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "555") << "nothing to drop changes nothing";
}

TEST_F(DialerTest, KeypadAndSlidersShowOnlyWhileTheKeypadIsVisible) {
    auto* dialer = makeDialer();
    // Going from hidden to shown and back tests both changes, whatever the starting value is.
    for (const bool shown : {false, true, false}) {
        container->notifier(talvano::dialpadVisibilityProvider).setState(shown);
        // isVisibleTo asks whether the part would show if the dialer did, so the answer does not
        // depend on the window.
        EXPECT_EQ(dialer->keypad()->isVisibleTo(dialer), shown);
        EXPECT_EQ(dialer->speaker()->slider()->isVisibleTo(dialer), shown);
        EXPECT_EQ(dialer->input()->recentCallsButton()->isVisibleTo(dialer), shown);
        EXPECT_TRUE(dialer->input()->isVisibleTo(dialer)) << "the field stays";
        EXPECT_TRUE(dialer->callButtons()->isVisibleTo(dialer)) << "the call buttons stay";
    }
}

class VolumeTest : public DialerTest {
protected:
    // Lists the engine's volume calls since the start of the test as device and level, in the
    // order they were made, so a comparison also catches calls that should not have happened.
    std::vector<std::pair<QString, double>> volumes() {
        std::vector<std::pair<QString, double>> out;
        for (const auto& e : entriesOf("ConfigurationController.setVolume"))
            out.emplace_back(QString::fromStdString(e["args"]["device"].get<std::string>()),
                             e["args"]["level"].get<double>());
        return out;
    }
};

TEST_F(VolumeTest, MuteToggleRestoresTheLastLevelAboveAQuarter) {
    struct Case {
        std::optional<int> moveTo; // none: the slider is never moved
        int restored;
    };
    // Each round starts at 100. A level of 70 or 30 comes back as it was, while 10 comes back as
    // 25, neither the 10 nor the 100 before it. With the slider untouched, the starting 100
    // returns.
    for (const Case c : {Case{70, 70}, Case{10, 25}, Case{std::nullopt, 100}, Case{30, 30}}) {
        // The level is shared and outlives the control, so the last round's value is cleared
        // before a new control is built. A new control each time also keeps one round's remembered
        // level out of the next.
        container->notifier(talvano::outputVolumeProvider).setState(100);
        talvano::VolumeControl control(*container, true, true);
        if (c.moveTo) {
            control.sliderMoved(*c.moveTo);
            EXPECT_EQ(container->read(talvano::outputVolumeProvider), *c.moveTo);
        }
        control.toggleMute();
        EXPECT_EQ(container->read(talvano::outputVolumeProvider), 0);
        control.toggleMute();
        // In a failure message, -1 marks the case in which the slider was not moved.
        EXPECT_EQ(container->read(talvano::outputVolumeProvider), c.restored) << c.moveTo.value_or(-1);
    }
}

// The first flag picks the level a control works on: true for the output, false for the input. The
// shared level and its text change in any case, but the engine is told only once a device has been
// chosen.
TEST_F(VolumeTest, EngineVolumeIsSetOnlyForAChosenDevice) {
    talvano::VolumeControl speaker(*container, true, true);
    talvano::VolumeControl microphone(*container, false, true);
    speaker.sliderMoved(40);
    microphone.toggleMute();
    pump();
    EXPECT_EQ(container->read(talvano::outputVolumeProvider), 40) << "the level changes without a device";
    EXPECT_EQ(container->read(talvano::inputVolumeProvider), 0);
    EXPECT_EQ(speaker.levelText()->text(), "40 %");
    EXPECT_EQ(microphone.levelText()->text(), "0 %");
    EXPECT_TRUE(volumes().empty()) << "no engine call without a device";

    // The names are among the devices that the fixture's scenario offers.
    ASSERT_TRUE(
        container->notifier(talvano::appDevicesProvider).updatePlaybackDevice(QStringLiteral("USB headset")));
    ASSERT_TRUE(container->notifier(talvano::appDevicesProvider)
                    .updateCaptureDevice(QStringLiteral("USB headset microphone")));
    speaker.sliderMoved(60);
    // The microphone was muted above, so this second toggle brings it back to 100, the level it
    // had before.
    microphone.toggleMute();
    speaker.toggleMute();
    using V = std::vector<std::pair<QString, double>>;
    // Exactly three entries, so choosing the devices sent no volume of its own and the earlier
    // changes were not sent late.
    EXPECT_EQ(volumes(), (V{{"USB headset", 60}, {"USB headset microphone", 100}, {"USB headset", 0}}));
}

TEST_F(VolumeTest, SliderSnapsToStepsAndTheIconFollowsTheLevel) {
    talvano::VolumeControl speaker(*container, true, true);
    speaker.resize(50, 220);
    speaker.show();
    auto* slider = speaker.slider();
    EXPECT_EQ(slider->majorTicks(), (QList<int>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(slider->minorTicks(), (QList<int>{10, 30, 50, 70, 90}));
    // A press a little above the middle lands on a whole step.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2 - 4));
    // The middle of the scale is 50, and four pixels higher is only slightly more. With steps of
    // ten the result is 50 or 60, so the bounds leave room for the slider's margins.
    const int level = container->read(talvano::outputVolumeProvider);
    EXPECT_EQ(level % 10, 0);
    EXPECT_GT(level, 40);
    EXPECT_LT(level, 70);
    pump();
    // Taken while the level is above zero, to compare with the colour after muting.
    const QColor on = speaker.iconColor();
    speaker.toggleMute();
    pump();
    EXPECT_NE(speaker.iconColor(), on) << "the muted icon takes the alert colour";
    EXPECT_EQ(slider->value(), 0);
}

class RecentCallsTest : public DialerTest {};

TEST_F(RecentCallsTest, CardListsPlacedCallsNewestFirstAndRedials) {
    auto* dialer = makeDialer();
    auto* card = dialer->recentCalls();
    EXPECT_TRUE(card->entries().empty());
    EXPECT_FALSE(card->findChildren<QLabel*>().isEmpty());
    // The hint for an empty list is looked for among all labels of the card by its text, so it may
    // sit anywhere in it.
    bool emptyText = false;
    for (auto* label : card->findChildren<QLabel*>())
        emptyText |= label->text() == "No recent calls found";
    EXPECT_TRUE(emptyText);

    (void)app().placeCall(callpages::dial(QStringLiteral("301")));
    (void)app().placeCall(
        container->read(talvano::appStateServicesProvider)
            .contacts->searchCallDetails(QStringLiteral("201"), QStringLiteral("demo.example")));
    // Neither call has been answered at this point, so placing a call is enough to put it on the
    // card.
    pump();
    QStringList names;
    for (auto* label : card->findChildren<QLabel*>(QStringLiteral("recentCallName")))
        names << label->text();
    // The call to 201 was placed with details looked up in the contacts, which give the name Ann;
    // the other was dialled as an unknown number.
    EXPECT_EQ(names, (QStringList{"Ann", "301"})) << "newest first; an unknown contact shows its number";
    EXPECT_EQ(card->findChildren<QLabel*>(QStringLiteral("recentCallTime")).size(), 2);

    dialer->toggleRecentCalls();
    // Opening runs from 0.0, closed, to 1.0, fully open. The end value is there at once only
    // because the fixture makes animations instant.
    EXPECT_EQ(dialer->recentCallsOpening(), 1.0);
    const auto buttons = card->callButtons();
    // Asserted and not just expected, because last() must not be called on an empty list.
    ASSERT_EQ(buttons.size(), 2);
    // The two calls placed above are already in the log, so redialling is measured as a
    // difference.
    const std::size_t placed = count("CallController.placeCallWithMedia");
    QTest::mouseClick(buttons.last(), Qt::LeftButton); // the oldest: 301
    EXPECT_EQ(count("CallController.placeCallWithMedia"), placed + 1);
    EXPECT_EQ(entriesOf("CallController.placeCallWithMedia").back()["args"]["uri"], "sip:301@demo.example");
    EXPECT_EQ(dialer->recentCallsOpening(), 0.0) << "redialling closes the card";
}

// Tries each way to close the card: the button that opened it, the card's own close button, and
// hiding the keypad. The card is opened again before each, so that every one has something to
// close.
TEST_F(RecentCallsTest, ButtonOpensAndClosesAndHidingTheKeypadClosesAtOnce) {
    auto* dialer = makeDialer();
    QTest::mouseClick(dialer->input()->recentCallsButton(), Qt::LeftButton);
    EXPECT_EQ(dialer->recentCallsOpening(), 1.0);
    EXPECT_TRUE(dialer->recentCalls()->isVisible());
    QTest::mouseClick(dialer->input()->recentCallsButton(), Qt::LeftButton);
    EXPECT_EQ(dialer->recentCallsOpening(), 0.0) << "open: the button closes it";
    dialer->toggleRecentCalls();
    QTest::mouseClick(dialer->recentCalls()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(dialer->recentCallsOpening(), 0.0);
    dialer->toggleRecentCalls();
    // No toggle is called here: the card has to close in answer to the shared visibility alone,
    // and both checks follow without a pump.
    container->notifier(talvano::dialpadVisibilityProvider).setState(false);
    EXPECT_EQ(dialer->recentCallsOpening(), 0.0);
    EXPECT_FALSE(dialer->recentCalls()->isVisible());
}

} // namespace
