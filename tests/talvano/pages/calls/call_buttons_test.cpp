// The round call buttons (targets and disabled rules) and the small control buttons.
#include "call_pages_fixture.h"

#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/call_buttons/single_call_control_button.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

using callpages::CallPagesTest;
using talvano::CallBatchControlButton;
using Type = talvano::CallBatchControlButtonType;

class CallButtonsTest : public CallPagesTest {
protected:
    // With neither argument a button works on shared state: a call button takes the dial number, a
    // hang-up or answer button the earliest active call. The window owns the button.
    CallBatchControlButton* button(Type type, std::optional<talvano::CallDetails> details = std::nullopt,
                                   std::optional<QString> callId = std::nullopt) {
        auto* b =
            new CallBatchControlButton(*container, type, std::move(details), std::move(callId), window.get());
        b->show();
        return b;
    }
    // Callers pump() afterwards so that the buttons can take up the new number before they are
    // checked.
    void setDialNumber(const QString& n) { container->notifier(talvano::dialNumberProvider).setState(n); }
};

// Sets the two sources of a target side by side: the row depends on the dial number, and the
// button with its own details does not. One digit is enough to enable the row's call buttons,
// while hang-up stays disabled because it looks at the active calls.
TEST_F(CallButtonsTest, CallButtonsNeedDetailsOrADialNumber) {
    talvano::BatchControlButtonsMainRow row(*container, window.get());
    auto* withDetails = button(Type::makeCallVideo, callpages::dial(QStringLiteral("301")));
    setDialNumber(QString());
    pump();
    EXPECT_TRUE(row.button(Type::makeCallAudio)->isDisabled());
    EXPECT_TRUE(row.button(Type::makeCallVideo)->isDisabled());
    EXPECT_FALSE(withDetails->isDisabled()) << "details make it callable whatever the dial number";
    setDialNumber(QStringLiteral("2"));
    pump();
    EXPECT_FALSE(row.button(Type::makeCallAudio)->isDisabled());
    EXPECT_FALSE(row.button(Type::makeCallVideo)->isDisabled());
    EXPECT_TRUE(row.button(Type::hangup)->isDisabled()) << "no active call";
}

// The first two buttons resolve the dial number 201, and the third ignores it for its own 302. The
// records stay in the order of the presses, so index 0 belongs to the audio button and index 2 to
// the one with details.
TEST_F(CallButtonsTest, CallButtonsPlaceTheirTargetWithOrWithoutVideo) {
    auto* audio = button(Type::makeCallAudio);
    auto* video = button(Type::makeCallVideo);
    auto* fixed = button(Type::makeCallAudio, callpages::dial(QStringLiteral("302")));
    setDialNumber(QStringLiteral("201")); // Ann's login: resolved through the contacts
    pump();
    audio->press();
    video->press();
    fixed->press();
    const auto placed = entriesOf("CallController.placeCallWithMedia");
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0]["args"]["uri"], "sip:201@demo.example");
    EXPECT_EQ(placed[2]["args"]["uri"], "sip:302@demo.example");
    const auto last = container->read(talvano::lastCallDetailsProvider);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0].second.contact.displayName, "Ann") << "the dial number went through the contacts";
    // The operation is asked of each call by its id, so all three have to be in the active list
    // first.
    ASSERT_TRUE(
        waitFor([&] { return container->read(parlokit::appCallStateProvider).activeCalls.size() == 3; }));
    int videoCalls = 0;
    for (const auto& id : container->read(parlokit::appCallStateProvider).activeCalls)
        videoCalls +=
            callNotifier(id).establishedOperation() == parlokit::CallEstablishedOperation::turnOnVideo;
    EXPECT_EQ(videoCalls, 1) << "only the video button asks for video";
}

// 7001 is the fixture's own number. The refusal comes before the engine, so no call is recorded,
// and the alert is found as a child of the window.
TEST_F(CallButtonsTest, OwnNumberIsRefusedWithAnAlertOverTheWindow) {
    auto* audio = button(Type::makeCallAudio);
    setDialNumber(QStringLiteral("7001"));
    pump();
    audio->press();
    EXPECT_EQ(count("CallController.placeCallWithMedia"), 0u);
    pump();
    const auto alerts = window->findChildren<talvano::AlertDialog*>();
    ASSERT_EQ(alerts.size(), 1);
    bool said = false;
    for (auto* label : alerts[0]->findChildren<QLabel*>())
        said |= label->text() == "It is impossible to make a call on oneself";
    EXPECT_TRUE(said);
}

TEST_F(CallButtonsTest, HangupEndsItsCallOrTheEarliestActiveOne) {
    auto* earliest = button(Type::hangup);
    pump();
    EXPECT_TRUE(earliest->isDisabled());
    const QString first = talkingCall(QStringLiteral("301"));
    const QString second = talkingCall(QStringLiteral("302"));
    auto* own = button(Type::hangup, std::nullopt, second);
    // An id given explicitly is not replaced by the earliest call when it is unknown; the button
    // is disabled instead.
    auto* gone = button(Type::hangup, std::nullopt, QStringLiteral("no-such-call"));
    pump();
    EXPECT_FALSE(earliest->isDisabled());
    EXPECT_EQ(earliest->targetCallId(), first);
    EXPECT_TRUE(gone->isDisabled()) << "an id that is not active";
    // The second call is ended first, so the button without an id still has the first call as its
    // target when it is pressed.
    own->press();
    EXPECT_EQ(entriesOf("CallController.hangUp").back()["args"]["id"], second.toStdString());
    earliest->press();
    EXPECT_EQ(entriesOf("CallController.hangUp").back()["args"]["id"], first.toStdString());
    ASSERT_TRUE(
        waitFor([&] { return container->read(parlokit::appCallStateProvider).activeCalls.isEmpty(); }));
    pump();
    EXPECT_TRUE(earliest->isDisabled());
}

TEST_F(CallButtonsTest, AnswerButtonsWorkOnlyWhileTheCallRingsIn) {
    const QString talking = talkingCall(QStringLiteral("301"));
    auto* answerTalking = button(Type::answerAudio, std::nullopt, talking);
    auto* earliest = button(Type::answerAudio);
    pump();
    EXPECT_TRUE(answerTalking->isDisabled());
    EXPECT_TRUE(earliest->isDisabled()) << "the earliest active call already talks";
    const QString ringing = ringingIn(QStringLiteral("201"));
    auto* audio = button(Type::answerAudio, std::nullopt, ringing);
    auto* video = button(Type::answerVideo, std::nullopt, ringing);
    pump();
    EXPECT_FALSE(audio->isDisabled());
    EXPECT_FALSE(video->isDisabled());
    // Read before the press, while the call still rings, so the comparison is with the media
    // offered at that moment.
    const auto media = parlokit::CallController::currentMediaList(parlokit::fixedAccountId(), ringing);
    video->press();
    // The request for video is already set on the call right after the press, without a wait.
    EXPECT_EQ(callNotifier(ringing).establishedOperation(), parlokit::CallEstablishedOperation::turnOnVideo);
    const auto accepted = entriesOf("CallController.acceptWithMedia");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0]["args"]["callId"], ringing.toStdString());
    EXPECT_EQ(accepted[0]["args"]["media"].size(), std::size_t(media.size())) << "the call's own media list";
    // The press sends the acceptance and the state follows later. After that both buttons are
    // disabled, the unpressed one too, since they go by the call and not by their own press.
    ASSERT_TRUE(waitFor([&] { return call(ringing).callState != parlokit::CallState::incoming; }));
    pump();
    EXPECT_TRUE(audio->isDisabled());
    EXPECT_TRUE(video->isDisabled());
}

class ControlButtonTest : public CallPagesTest {};

TEST_F(ControlButtonTest, LayoutMenuSendsTheLayoutNumber) {
    (void)talkingCall(QStringLiteral("301"));
    // A second call beside the talking one brings up a conference; its id appears later, hence the
    // wait before it is read.
    const QString second = app().placeCall(callpages::dial(QStringLiteral("302")));
    ASSERT_TRUE(
        waitFor([&] { return container->read(parlokit::appCallStateProvider).conferenceId.has_value(); }));
    const QString confId = *container->read(parlokit::appCallStateProvider).conferenceId;
    // The button gets a state made here, not the live one, so the offered layouts, their order and
    // the marked one are fixed by the test.
    parlokit::ConferenceOrCallLocalState state;
    state.id = confId;
    state.isConference = true;
    state.layout = parlokit::ConferenceLayout::grid;
    state.availableLayouts = {parlokit::ConferenceLayout::grid, parlokit::ConferenceLayout::oneBig,
                              parlokit::ConferenceLayout::oneBigWithSmall};
    auto* widget = talvano::builder(
        window.get(), *container, talvano::ActionType::layout, [] {}, state);
    auto* button = qobject_cast<talvano::SingleCallControlButton*>(widget);
    ASSERT_NE(button, nullptr);
    const auto actions = button->layoutMenu()->menu()->actions();
    QStringList labels;
    for (auto* a : actions)
        labels << a->text();
    EXPECT_EQ(labels, (QStringList{"Grid", "One big", "One big with small"}));
    EXPECT_TRUE(actions[0]->isChecked()) << "the current layout is marked";
    // The numbers are the layouts' own and not menu positions: "One big" is at index 1 in the menu
    // but sends 2, and "One big with small" at index 2 sends 1. Neighbouring rounds expect
    // different numbers, so a stale last entry cannot pass.
    for (const auto& [label, number] :
         std::vector<std::pair<QString, int>>{{"One big with small", 1}, {"Grid", 0}, {"One big", 2}}) {
        for (auto* a : actions) {
            if (a->text() == label)
                a->trigger();
        }
        EXPECT_EQ(entriesOf("CallController.setConferenceLayout").back()["args"]["layout"], number)
            << label.toStdString();
    }
}

TEST_F(ControlButtonTest, ButtonsCallTheirActionAndStopFadingAtOnce) {
    // Real fading is needed here to see it stop. The setting outlasts the test, which is why the
    // last line makes animations instant again.
    talvano::setInstantAnimations(false);
    int presses = 0;
    parlokit::ConferenceOrCallLocalState state;
    state.id = QStringLiteral("1");
    auto* widget = talvano::builder(
        window.get(), *container, talvano::ActionType::videoOn, [&] { ++presses; }, state, false, true);
    auto* button = qobject_cast<talvano::SingleCallControlButton*>(widget);
    ASSERT_NE(button, nullptr);
    button->resize(44, 44);
    button->show();
    // The button is created with its action already running, so it fades from the start and
    // swallows the first click.
    EXPECT_TRUE(button->isFading());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 0) << "taps are ignored while the action runs";
    // Gives the fade real time to leave full opacity; ending the action must then bring exactly
    // 1.0 at once, not fade back.
    QTest::qWait(120);
    button->setPerformingAction(false);
    EXPECT_FALSE(button->isFading());
    EXPECT_EQ(button->foregroundOpacity(), 1.0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    talvano::setInstantAnimations(true);
}

// The dtmf, desktop and layout actions take their pictures from the x16 set and the other six from
// the x24 set; comparing whole paths catches a wrong size as well as a wrong picture.
TEST_F(ControlButtonTest, PicturesPerAction) {
    const auto k = kit();
    using A = talvano::ActionType;
    const std::vector<std::pair<A, const char*>> cases = {
        {A::microMute, "assets/korvel/x24x24/micro_off.svg"},
        {A::soundMute, "assets/korvel/x24x24/audio_off.svg"},
        {A::videoOn, "assets/korvel/x24x24/video_on.svg"},
        {A::hold, "assets/korvel/x24x24/call_pause.svg"},
        {A::rec, "assets/korvel/x24x24/call_recording.svg"},
        {A::transfer, "assets/korvel/x24x24/call_transfer.svg"},
        {A::dtmf, "assets/korvel/x16x16/dial.svg"},
        {A::desktop, "assets/korvel/x16x16/number_home.svg"},
        {A::layout, "assets/korvel/x16x16/voice_menu.svg"},
    };
    for (const auto& [action, path] : cases)
        EXPECT_EQ(talvano::actionPicture(action, k.icons).path(), path) << path;
}

} // namespace
