// The call and conference screen: what it shows, its information column, the transfer
// and DTMF dialogs, the outgoing-resolution menu and desktop sharing.
#include "call_pages_fixture.h"

#include "talvano/components/alert_dialog.h"
#include "talvano/components/spin_kit.h"
#include "talvano/pages/active_calls/dtmf_panel.h"
#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/call_buttons/single_call_control_button.h"
#include "talvano/pages/call_screen/call_view_slot.h"
#include "talvano/pages/call_screen/detailed_call_control.h"

#include <QPaintEvent>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

using callpages::CallPagesTest;
using Type = talvano::CallBatchControlButtonType;

// Every test builds its own screen inside the fixture's window. The helpers search the widget tree
// anew on each call, so a result describes the screen only at that moment and must be fetched
// again after a change of state.
class CallScreenTest : public CallPagesTest {
protected:
    // The window is the parent and so owns the screen: the plain pointer holds until the window is
    // reset, which the fixture does before the container goes. The pump at the end lets the screen
    // settle on the current calls before a test looks at it.
    talvano::DetailedCallControl* makeScreen() {
        auto* screen = new talvano::DetailedCallControl(*container, window.get());
        screen->resize(600, 600);
        screen->show();
        pump();
        return screen;
    }
    // Lists the buttons in the order of the widget tree, hidden ones included, so comparing the
    // list checks order and number together.
    QList<Type> buttonTypes(talvano::DetailedCallControl* screen) {
        QList<Type> types;
        for (auto* b : screen->findChildren<talvano::CallBatchControlButton*>())
            types << b->type();
        return types;
    }
    // Looks under the window rather than the screen and takes the last match, the newest among
    // dialogs with the same parent. A dialog that is closing is still found until it is destroyed,
    // so tests that open another one first wait for that.
    talvano::AlertDialog* openDialog() {
        const auto dialogs = window->findChildren<talvano::AlertDialog*>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }
    // Gives null when no button has that object name, and the callers pass the result straight to
    // QTest::mouseClick, so the names here must follow those the dialog sets.
    QPushButton* dialogButton(talvano::AlertDialog* dialog, const char* name) {
        return dialog->findChild<QPushButton*>(QLatin1String(name));
    }
};

// Walks one screen through all its states: no call, one call, a conference, and no call again. The
// same screen object is kept throughout, so this also checks that it follows changes and not just
// the state it was built in.
TEST_F(CallScreenTest, ShowsTheConferenceElseTheEarliestCallElseTheWaitingCard) {
    auto* screen = makeScreen();
    EXPECT_EQ(screen->body(), nullptr);
    EXPECT_TRUE(screen->waitingCard()->isVisible());
    EXPECT_EQ(screen->waitingCard()->findChild<QLabel*>(QStringLiteral("waitingText"))->text(),
              "Waiting for another participants for joining");

    const QString first = talkingCall(QStringLiteral("301"));
    pump();
    ASSERT_NE(screen->body(), nullptr);
    EXPECT_EQ(screen->body()->id(), first);
    EXPECT_FALSE(screen->body()->isConference());
    EXPECT_FALSE(screen->waitingCard()->isVisible());
    EXPECT_EQ(screen->body()->headerTitle(), "Conference of 2 participants") << "a single call counts two";

    (void)app().placeCall(callpages::dial(QStringLiteral("302")));
    // The test does nothing to join the two calls itself; it waits until the state reports a
    // conference id. The assertion also guards the dereference of that optional below.
    ASSERT_TRUE(
        waitFor([&] { return container->read(parlokit::appCallStateProvider).conferenceId.has_value(); }));
    pump();
    const QString confId = *container->read(parlokit::appCallStateProvider).conferenceId;
    EXPECT_EQ(screen->body()->id(), confId) << "the conference wins over the earlier call";
    EXPECT_TRUE(screen->body()->isConference());

    // Each call in the list is hung up on its own and nothing is sent for the conference id, so
    // the conference has to end because its calls do.
    for (const auto& id : container->read(parlokit::appCallStateProvider).activeCalls)
        (void)parlokit::CallController::hangUp(parlokit::fixedAccountId(), id);
    ASSERT_TRUE(
        waitFor([&] { return container->read(parlokit::appCallStateProvider).activeCalls.isEmpty(); }));
    // The id is waited for apart from the call list, since the screen can fall back to the waiting
    // card only when both are gone.
    ASSERT_TRUE(waitFor([&] { return !container->read(parlokit::appCallStateProvider).conferenceId; }));
    pump();
    EXPECT_EQ(screen->body(), nullptr);
    EXPECT_TRUE(screen->waitingCard()->isVisible());
}

// Records the region of every paint event of the widgets it watches.
class PaintLog : public QObject {
public:
    // Each region is in the coordinates of the widget beside it, so two entries can be compared
    // only after mapping them to a common ancestor.
    QList<std::pair<QWidget*, QRegion>> paints;

protected:
    // The casts hold because the filter is installed on widgets alone and the event type is
    // checked first.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            paints.append({static_cast<QWidget*>(watched), static_cast<QPaintEvent*>(event)->region()});
        }
        // False passes the event on, so the watched widgets still paint as usual; true would
        // swallow the paint and change what is being measured.
        return false;
    }
};

// Needs real time, unlike the other tests here: the fixture makes animations instant, which has to
// be undone before the screen is built. SetUp switches it on again for the next test, so nothing
// is restored at the end.
TEST_F(CallScreenTest, TheWaitingSpinnerRepaintsOnlyItselfAndStopsWhenHidden) {
    talvano::setInstantAnimations(false);
    auto* screen = makeScreen();
    QWidget* card = screen->waitingCard();
    ASSERT_TRUE(card->isVisible());
    auto* spinner = card->findChild<talvano::SpinKit*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    // Lets the first full paint of the newly shown widgets pass, as it covers far more than the
    // spinner and would fail the region check below.
    QTest::qWait(100);

    // Every widget that may be painted under or around the spinner.
    PaintLog log;
    // The card may come up again among the screen's children. That does no harm: installing the
    // same filter twice on one object does not report its events twice.
    QList<QWidget*> watched{screen, card};
    for (QWidget* child : screen->findChildren<QWidget*>())
        watched << child;
    for (QWidget* w : watched)
        w->installEventFilter(&log);
    // Past the first half of the loop, in which the hourglass stands still.
    QTest::qWait(1500);
    // Logging ends here, so that only the undisturbed 1.5 seconds are judged and not the repaints
    // that hiding and showing cause further down.
    for (QWidget* w : watched)
        w->removeEventFilter(&log);

    int spinnerFrames = 0;
    // Everything is compared in the screen's coordinates. mapTo needs the screen to be the widget
    // itself or one of its ancestors, which holds for every watched widget.
    const QRect spinnerOnScreen(spinner->mapTo(screen, QPoint(0, 0)), spinner->size());
    for (const auto& [widget, region] : log.paints) {
        spinnerFrames += widget == spinner ? 1 : 0;
        // A widget placed at (10, 20) on the screen that repaints its own area (0, 0, 5x5) counts
        // here as (10, 20, 5x5).
        const QRegion onScreen = region.translated(widget->mapTo(screen, QPoint(0, 0)));
        // Nothing may be left once the spinner's rectangle is taken away. The card or the screen
        // may therefore repaint beneath the spinner, but not one pixel beside it.
        EXPECT_TRUE(onScreen.subtracted(QRegion(spinnerOnScreen)).isEmpty())
            << widget->metaObject()->className() << " repainted " << onScreen.boundingRect().width() << "x"
            << onScreen.boundingRect().height() << " for a spinner of " << spinner->width() << "x"
            << spinner->height();
    }
    // Without this check a spinner that stands still would pass, because an empty log breaks no
    // region rule.
    EXPECT_GE(spinnerFrames, 2) << "the spinner animates";

    screen->hide();
    // Checked with no pump in between: the animation has to stop and start within the hide and
    // show events themselves.
    EXPECT_FALSE(spinner->isAnimating()) << "a closed pane stops it";
    screen->show();
    EXPECT_TRUE(spinner->isAnimating());
    (void)talkingCall(QStringLiteral("301"));
    // Here the pump is needed, because the card is hidden by a view update that follows the call's
    // state and not by a direct call.
    pump();
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(spinner->isAnimating()) << "the card hides with a call";
}

// The call rings before the screen exists, so the first part checks what a screen builds from a
// call already there, and the second how it changes once the call is answered.
TEST_F(CallScreenTest, IncomingCallOffersBothAnswersUntilAnswered) {
    const QString id = ringingIn(QStringLiteral("201"));
    auto* screen = makeScreen();
    EXPECT_EQ(buttonTypes(screen), (QList<Type>{Type::answerAudio, Type::answerVideo, Type::hangup}));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("callContactName"))->text(), "Ann");
    for (auto* b : screen->findChildren<talvano::CallBatchControlButton*>()) {
        if (b->type() == Type::answerAudio)
            b->press();
    }
    ASSERT_TRUE(waitForState(id, parlokit::CallState::current));
    pump();
    // Both answer buttons must be gone from the widget tree, not just hidden, since the helper
    // counts hidden buttons too.
    EXPECT_EQ(buttonTypes(screen), QList<Type>{Type::hangup});
    // isHidden tells whether the row itself was hidden, whatever the state of its parents.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("callControls"))->isHidden())
        << "the control row shows while the call talks";
}

TEST_F(CallScreenTest, ThePlainViewShowsTheCallViewsButtonsInTheirOrder) {
    using A = talvano::ActionType;
    // Also counts hidden buttons, so an action that is not offered must have no button at all.
    // That is how the conference list below proves that the transfer button was removed.
    const auto shownActions = [](talvano::DetailedCallControl* screen) {
        QList<A> actions;
        for (auto* b : screen->findChildren<talvano::SingleCallControlButton*>())
            actions << b->args().action;
        return actions;
    };
    (void)talkingCall(QStringLiteral("301"));
    auto* screen = makeScreen();
    EXPECT_EQ(shownActions(screen), (QList<A>{A::microMute, A::soundMute, A::videoOn, A::desktop, A::hold,
                                              A::rec, A::transfer, A::dtmf}));

    (void)app().placeCall(callpages::dial(QStringLiteral("302")));
    ASSERT_TRUE(
        waitFor([&] { return container->read(parlokit::appCallStateProvider).conferenceId.has_value(); }));
    pump();
    const QString confId = *container->read(parlokit::appCallStateProvider).conferenceId;
    // A precondition for the list that follows: the expected layout button belongs to a conference
    // hosted on this side.
    ASSERT_TRUE(container->read(parlokit::conferenceControllerProvider, confId).isServer);
    EXPECT_EQ(shownActions(screen), (QList<A>{A::microMute, A::soundMute, A::videoOn, A::desktop, A::layout,
                                              A::hold, A::rec, A::dtmf}))
        << "a conference hosted here: layout after desktop, no transfer";
}

// Replaces the factory behind the video area and checks what the screen hands to it, so a
// plugged-in view can rely on these roles being filled.
TEST_F(CallScreenTest, VideoAreaComesFromTheCallViewSlot) {
    // Keeps a copy of the roles from each request, so its size also tells how often a view was
    // built. The factory writes to it by reference, so it is declared before anything can build a
    // screen.
    std::vector<talvano::CallViewRoles> made;
    // The window goes first, because its views watch the container that the restart puts aside.
    window.reset();
    restart({talvano::callViewFactoryProvider.overrideWithValue(
        talvano::CallViewFactory([&made](platform::ProviderContainer&, const talvano::CallViewRoles& roles,
                                         QWidget* parent) -> QWidget* {
            made.push_back(roles);
            auto* view = new QWidget(parent);
            view->setObjectName(QStringLiteral("pluggedCallView"));
            return view;
        }))});
    // SetUp signed in and made its window before the restart, so both are done again here. The
    // call below needs a registered account.
    signIn();
    startRegistered();
    window = std::make_unique<QWidget>();
    window->show();
    const QString id = talkingCall(QStringLiteral("301"));
    auto* screen = makeScreen();
    // Exactly one view for one call: updates that arrive while the screen settles must not build a
    // second one.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].id, id);
    EXPECT_FALSE(made[0].isConference);
    EXPECT_EQ(made[0].meLabel, "Me");
    EXPECT_EQ(made[0].myCameraLabel, "My camera");
    EXPECT_EQ(made[0].cameraOn.path(), "assets/korvel/x24x24/video_on.svg");
    EXPECT_EQ(made[0].headerColor, kit().colors.primary());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("pluggedCallView")), nullptr);
    // Checks only that the callbacks are set; none of them is run here.
    ASSERT_TRUE(made[0].builder && made[0].onAction && made[0].informationColumn && made[0].header);
}

// Goes through one dialog with an empty number, a malformed one and a good one. The engine's log
// is never cleared in between, so the single transfer found at the end also proves that the first
// two clicks sent nothing.
TEST_F(CallScreenTest, BlindTransferNeedsANumberAndGoesToItsSipAddress) {
    const QString id = talkingCall(QStringLiteral("301"));
    auto* screen = makeScreen();
    screen->body()->onAction(talvano::ActionType::transfer);
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("transferNumberField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "");
    QTest::mouseClick(dialogButton(dialog, "blindTransfer"), Qt::LeftButton);
    EXPECT_EQ(count("CallController.transfer"), 0u) << "an empty number does nothing";
    EXPECT_EQ(openDialog(), dialog) << "the dialog stays open";
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("transferNumberError"))->isVisibleTo(dialog));

    // A number with a line break never reaches the engine.
    field->setText(QStringLiteral("101\r\nVia: x"));
    // Put into a SIP address, this text would end the header line after 101 and make "Via: x" a
    // line of its own.
    QTest::mouseClick(dialogButton(dialog, "blindTransfer"), Qt::LeftButton);
    EXPECT_EQ(count("CallController.transfer"), 0u);
    EXPECT_EQ(openDialog(), dialog);
    // Key clicks add to what the field holds, so the refused text has to go before 101 is typed.
    field->clear();

    QTest::keyClicks(field, QStringLiteral("101"));
    EXPECT_EQ(screen->body()->transferNumber(), "101");
    // The dialog is destroyed after it closes, which would leave the plain pointer dangling; the
    // QPointer turns null instead and can be waited on.
    QPointer<talvano::AlertDialog> open(dialog);
    QTest::mouseClick(dialogButton(dialog, "blindTransfer"), Qt::LeftButton);
    const auto transfers = entriesOf("CallController.transfer");
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0]["args"]["callId"], id.toStdString());
    // The typed 101 is completed with the domain of the signed-in session, demo.example.
    EXPECT_EQ(transfers[0]["args"]["target"], "sip:101@demo.example");
    (void)QTest::qWaitFor([&] { return open.isNull(); }, 1000);
    EXPECT_TRUE(open.isNull()) << "the dialog closed";

    // Opening it again starts from an empty number.
    screen->body()->onAction(talvano::ActionType::transfer);
    // The number is held by the body, which outlives the dialog, so opening the dialog has to
    // reset it.
    EXPECT_EQ(screen->body()->transferNumber(), "");
}

TEST_F(CallScreenTest, BlindTransferRefusesASessionDomainThatCouldStartAnotherHeaderLine) {
    (void)talkingCall(QStringLiteral("301"));
    auto* screen = makeScreen();
    // A line break, a trailing NUL and a space. The number typed in each round is a good one, so
    // the refusal can only come from the domain.
    const QString domains[] = {QStringLiteral("demo.example\r\nVia: x"),
                               QStringLiteral("demo.example") + QChar(0), QStringLiteral("demo example")};
    for (const QString& domain : domains) {
        SCOPED_TRACE(domain.toStdString());
        // Signs in again under the bad domain while the call goes on, so the transfer is built
        // from the changed session. The body must still be there afterwards, which is asserted
        // before it is used.
        signIn(apptest::session(QStringLiteral("100"), domain));
        pump();
        ASSERT_NE(screen->body(), nullptr);
        screen->body()->onAction(talvano::ActionType::transfer);
        QPointer<talvano::AlertDialog> dialog(openDialog());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("transferNumberField")),
                         QStringLiteral("101"));
        QTest::mouseClick(dialogButton(dialog, "blindTransfer"), Qt::LeftButton);
        // The count runs over the whole test, so zero here covers the earlier rounds as well.
        EXPECT_EQ(count("CallController.transfer"), 0u);
        EXPECT_EQ(openDialog(), dialog) << "the dialog stays open";
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("transferNumberError"));
        EXPECT_TRUE(error->isVisibleTo(dialog));
        EXPECT_EQ(error->text(), "Error making call");
        // The next round opens a dialog of its own, so this one must be destroyed first or the
        // lookup could meet two.
        dialog->close();
        (void)QTest::qWaitFor([&] { return dialog.isNull(); }, 1000);
        ASSERT_TRUE(dialog.isNull());
    }
}

TEST_F(CallScreenTest, AttendedTransferKeepsTheCallAndNumberOnly) {
    const QString id = talkingCall(QStringLiteral("301"));
    auto* screen = makeScreen();
    screen->body()->onAction(talvano::ActionType::transfer);
    auto* dialog = openDialog();
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("transferNumberField")),
                     QStringLiteral("102"));
    QTest::mouseClick(dialogButton(dialog, "attendedTransfer"), Qt::LeftButton);
    // Nothing is sent to the engine at this step. The body only remembers which call is to be
    // transferred and to what number, here the id of 301 together with "102".
    EXPECT_EQ(count("CallController.transfer"), 0u);
    ASSERT_TRUE(screen->body()->attendedTransfer().has_value());
    EXPECT_EQ(*screen->body()->attendedTransfer(), std::make_pair(id, QStringLiteral("102")));
}

TEST_F(CallScreenTest, DtmfActionOpensTheKeypadDialog) {
    (void)talkingCall(QStringLiteral("301"));
    auto* screen = makeScreen();
    screen->body()->onAction(talvano::ActionType::dtmf);
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* panel = dialog->findChild<talvano::DTMFPanel*>();
    ASSERT_NE(panel, nullptr);
    // The title is found by its text among all labels of the dialog, so it may sit anywhere in it.
    bool titled = false;
    for (auto* label : dialog->findChildren<QLabel*>())
        titled |= label->text() == "DTMF";
    EXPECT_TRUE(titled);
    // Typed digits go into the keypad's field at once, with no click into it first.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    pump();
    for (const Qt::Key key : {Qt::Key_4, Qt::Key_2}) {
        // The keys go to the native window, as from a real keyboard, and Qt passes them to
        // whichever widget has the focus. Sent to the field directly, they would arrive even if
        // the dialog had not focused it.
        QTest::keyClick(window->windowHandle(), key);
    }
    EXPECT_EQ(panel->field()->text(), QStringLiteral("42"));
    // Taken after the typing, so that tones the typed digits may have played do not count towards
    // the click.
    const std::size_t before = count("CallController.playDTMF");
    QTest::mouseClick(panel->key(7), Qt::LeftButton);
    EXPECT_EQ(count("CallController.playDTMF"), before + 1);
}

TEST_F(CallScreenTest, ResolutionMenuListsTheCameraSizesByWidthOnlyWhileSendingCameraVideo) {
    const QString audio = talkingCall(QStringLiteral("301"));
    auto* screen = makeScreen();
    EXPECT_TRUE(screen->body()->resolutionChoices().isEmpty()) << "no video sent";
    EXPECT_TRUE(screen->body()->settingsMenu()->actions().isEmpty());
    (void)parlokit::CallController::hangUp(parlokit::fixedAccountId(), audio);
    ASSERT_TRUE(
        waitFor([&] { return container->read(parlokit::appCallStateProvider).activeCalls.isEmpty(); }));

    // The scenario lets 600 answer with video, and the last argument asks for video from this
    // side. Waiting for isVideoSending matters, since the choices are expected only once the call
    // sends.
    const QString id = app().placeCall(callpages::dial(QStringLiteral("600")), nullptr, true);
    ASSERT_TRUE(waitFor([&] { return talvano::callRecord(*container, id) && call(id).isVideoSending; }));
    pump();
    ASSERT_NE(screen->body(), nullptr);
    // The scenario names the sizes as 1280x720, 640x480, 1920x1080, so this order shows that they
    // were sorted by width.
    EXPECT_EQ(screen->body()->resolutionChoices(), (QStringList{"640x480", "1280x720", "1920x1080"}));
    auto* menu = screen->body()->settingsMenu()->actions().value(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), "Outgoing video resolution");
    ASSERT_NE(menu->menu(), nullptr);
    // Entry 2 is the widest size, 1920x1080.
    QAction* wide = menu->menu()->actions().value(2);
    ASSERT_NE(wide, nullptr);
    const std::size_t switches = count("CallController.switchInput");
    wide->trigger();
    const auto applied = entriesOf("VideoController.applySettings");
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back()["args"]["settings"]["size"], "1920x1080");
    ASSERT_EQ(count("CallController.switchInput"), switches + 1);
    EXPECT_EQ(entriesOf("CallController.switchInput")
                  .back()["args"]["resource"]
                  .get<std::string>()
                  .rfind("camera://", 0),
              0u)
        << "the camera restarts with the same source";

    // Sharing the desktop takes the menu away.
    instance->screen = talvano::ScreenInfo{QRectF(0, 0, 1440, 900), 2.0};
    screen->body()->onAction(talvano::ActionType::desktop);
    ASSERT_TRUE(waitFor([&] { return call(id).desktopSharing == parlokit::CallDesktopSharingMode::local; }));
    pump();
    EXPECT_TRUE(screen->body()->resolutionChoices().isEmpty());
    EXPECT_TRUE(screen->body()->settingsMenu()->actions().isEmpty());
}

TEST_F(CallScreenTest, DesktopSharingAsksForTheScreenSizeInDevicePixels) {
    const QString id = talkingCall(QStringLiteral("301"));
    auto* screen = makeScreen();
    instance->screen.reset();
    const std::size_t before = count("CallController.switchInput");
    screen->body()->onAction(talvano::ActionType::desktop);
    // The count can be compared at once, because the action sends its command before it returns;
    // the checks in the loop below rely on the same.
    EXPECT_EQ(count("CallController.switchInput"), before) << "no screen: nothing happens";
    struct Case {
        // In logical units; multiplied by the scale it gives the device pixels named in the
        // resource.
        QRectF frame;
        double scale;
        const char* resource;
    };
    // 1440x900 at scale 2 becomes 2880x1800. The width 1366.5 at scale 1 becomes 1366, so a
    // fraction is cut off and not rounded up.
    for (const Case c : {Case{QRectF(0, 0, 1440, 900), 2.0, "display://main 2880x1800 +0x0"},
                         Case{QRectF(0, 0, 1366.5, 768), 1.0, "display://main 1366x768 +0x0"}}) {
        instance->screen = talvano::ScreenInfo{c.frame, c.scale};
        // The action is a toggle, and the first round leaves the desktop shared. Without this step
        // the second round would switch sharing off and not ask for the new size.
        if (call(id).desktopSharing != parlokit::CallDesktopSharingMode::none) {
            screen->body()->onAction(talvano::ActionType::desktop); // back to the camera first
            ASSERT_TRUE(
                waitFor([&] { return call(id).desktopSharing == parlokit::CallDesktopSharingMode::none; }));
        }
        screen->body()->onAction(talvano::ActionType::desktop);
        // Going back to the camera is logged under the same command, so the entry is read right
        // after the second action, while it is the latest.
        EXPECT_EQ(entriesOf("CallController.switchInput").back()["args"]["resource"], c.resource);
        ASSERT_TRUE(
            waitFor([&] { return call(id).desktopSharing == parlokit::CallDesktopSharingMode::local; }));
    }
}

} // namespace
