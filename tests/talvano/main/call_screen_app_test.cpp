// The call screen as the running application makes it: the main window's instance with its
// overrides and plug-ins, the engine stand-in through its real loading path, a video call.
#include "platform/json/ordered_json.h"

#include "host/register_all_plugins.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "parlokit/views/call_view.h"
#include "parlokit/views/texture_view.h"
#include "parlokit/views/video_surface.h"
#include "platform/store/key_file_provider.h"
#include "platform/windows/window_hub.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/main/app_instance.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/pages/active_calls/call_state_badge.h"
#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/call_screen/call_information_column.h"
#include "talvano/pages/call_screen/detailed_call_control.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/utils/format_helpers.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The far end 600 answers with video; frames come in real time.
const char* const scenario = R"(
engine:
  frameRate: 15
  videoWidth: 320
  videoHeight: 180
  waitTimeoutMs: 10
  answerDelayMs: 20
registration:
  delayMs: 0
devices:
  video: ["Integrated camera"]
  videoSizes: ["1280x720", "640x480"]
farEnds:
  default: {action: answer, ringAfterMs: 10, answerAfterMs: 30}
  "600": {action: answer, ringAfterMs: 10, answerAfterMs: 30, video: true}
)";

// A test works in a fixed order: sign in and register, open the call screen, then place calls,
// since each helper reads from the container what the one before it left there. The hub, the
// instance pointers and the window have to be taken down in the order TearDown gives.
class CallScreenAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        parlosim_reset();
        auto hooks = std::make_shared<talvano::AppHooks>();
        hooks->registerPlugins = host::registerAllPlugins;
        hooks->applicationSupport = testsupport::freshDir(QStringLiteral("support"));
        hooks->storeKeys = [](const talvano::AppData& folders, platform::Logger& log) {
            return std::make_unique<platform::KeyFileProvider>(folders.appData + QStringLiteral("/keys/k"),
                                                               log);
        };
        // An empty exit hook keeps a quit request inside the application from ending the test
        // process.
        hooks->exit = [](int) {};
        // The call screen is what is under test; the shell around it stays bare.
        hooks->rootView = [](const talvano::RootViewContext& context) {
            auto* root = new QWidget(context.window);
            // A given page becomes a child of the bare root and so lives as long as the main
            // window; without a page the root stays an empty widget.
            if (context.page) {
                context.page->setParent(root);
            }
            return root;
        };
        hub = testsupport::appHub(hooks, instances);
        hub->startMain({QStringLiteral("talvano")});
        // startMain can return before the instance is up, hence the wait. The count check must
        // come first: operator[] on a missing key would insert a null pointer, and started() would
        // be called on it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return instances.count(0) && instances[0]->started(); }, 5000));
        ASSERT_TRUE(testsupport::writeEngineScenario(main().engineInstance()->appStorage.appData, scenario));
    }

    void TearDown() override {
        window.reset(); // the call screen goes before the container it watches
        hub.reset();
        // What the windows queued for the event loop, up to their end, runs there as in the
        // running program instead of staying suspended to the end of the process.
        testsupport::drainEvents();
        // This comes last because the drained events may still use the engine.
        testsupport::resetEngineStandIn();
    }

    // at() throws when no main window has registered itself, where operator[] would quietly add a
    // null entry. The main window has id 0.
    talvano::AppInstance& main() { return *instances.at(0); }
    platform::ProviderContainer& container() { return *main().container(); }
    talvano::AppStateNotifier& app() { return container().notifier(talvano::appStateControllerProvider); }

    // Signed in, the engine started and the account registered, as after a sign-in.
    void signInAndRegister() {
        // The session is set before initParlo starts the engine, and the account is added before
        // sendRegister names it. The ASSERT macros return from the function they stand in, which
        // is why this helper is void; a failure ends the helper and not the test that called it.
        auto session = std::make_shared<talvano::AuthorizationData>();
        session->userName = QStringLiteral("100");
        session->userDisplayName = QStringLiteral("User 100");
        session->domainName = QStringLiteral("demo.example");
        session->token = QStringLiteral("token-not-shown");
        container().notifier(talvano::authorizationDataProvider).setState(session);
        ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
        // The template brings the remaining SIP settings. User and host are filled in here and
        // match the session's userName and domainName.
        parlokit::StringMap details =
            parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
        details[QStringLiteral("Account.username")] = QStringLiteral("100");
        details[QStringLiteral("Account.hostname")] = QStringLiteral("demo.example");
        container().notifier(parlokit::appConfStateProvider).addAccount(details);
        // This call starts the registration; its result arrives later as the account's state, so
        // the wait below polls that state for up to five seconds.
        parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return container()
                           .read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId())
                           .state == QLatin1String("REGISTERED");
            },
            5000));
    }

    // The call screen the home screen puts into the details pane, in a window of its own.
    talvano::DetailedCallControl* openCallScreen() {
        // The hook places the screen into detailsProvider, and the widget is read back from there.
        // If the pane holds something else or nothing, the cast gives null and no window is made,
        // so callers check the pointer first.
        container().read(talvano::homeScreenHooksProvider).showCallScreenInDetails();
        auto* screen =
            qobject_cast<talvano::DetailedCallControl*>(container().read(talvano::detailsProvider).data());
        if (!screen) {
            return nullptr;
        }
        window = std::make_unique<QWidget>();
        window->resize(600, 700);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the screen to the layout makes it a child of the window, so window.reset() in
        // TearDown destroys both.
        layout->addWidget(screen);
        window->show();
        return screen;
    }

    // Places a call and waits until the call screen shows it talking.
    QString talkingCall(talvano::DetailedCallControl* screen, const QString& number, bool video) {
        const QString id = app().placeCall(
            talvano::CallDetails::unknown(number, QStringLiteral("demo.example")), nullptr, video);
        // EXPECT is used here because the function returns a value, and the bare return inside
        // ASSERT would not compile. The id "-1" stands for a call that was not placed.
        EXPECT_NE(id, "-1");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The body can be missing before the first call and can still belong to an earlier
                // one, so both its presence and its id are checked before the call's own state
                // counts.
                return screen->body() && screen->body()->id() == id &&
                       call(id).callState == parlokit::CallState::current;
            },
            5000));
        // The call's state can change before the widgets have followed it; this pause lets queued
        // updates reach the screen.
        QTest::qWait(50);
        return id;
    }

    // The result is a copy of the state at this moment, so a waiting lambda has to call this again
    // on each pass instead of keeping a Call.
    parlokit::Call call(const QString& id) { return container().read(parlokit::callControllerProvider, id); }

    // What the far end's encoder tells about its video.
    void farEndVideo(const QString& id, bool active) {
        const auto reply = testsupport::engineCommand(
            {{"cmd", "emit"},
             {"listener", "call"},
             {"slot", "incomingMessage"},
             {"args",
              {parlokit::fixedAccountId().toStdString(),
               id.toStdString(),
               "sip:600@demo.example",
               {{"application/encoderStatus+json",
                 std::string("{\"state\":\"") + (active ? "active" : "stopped") + "\"}"}}}}});
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    std::unique_ptr<platform::WindowHub> hub;
    // Filled through the reference handed to appHub and keyed by window id. The pointers do not
    // own the instances.
    std::map<platform::WindowId, talvano::AppInstance*> instances;
    std::unique_ptr<QWidget> window;
};

TEST_F(CallScreenAppTest, TheInformationColumnOutlivesVideoOnAndOffAndStillFollowsTheCall) {
    signInAndRegister();
    auto* screen = openCallScreen();
    ASSERT_NE(screen, nullptr);
    const QString id = app().placeCall(
        talvano::CallDetails::unknown(QStringLiteral("600"), QStringLiteral("demo.example")), nullptr, true);
    ASSERT_NE(id, "-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->body() && screen->body()->id() == id; }, 5000));
    auto* view = screen->findChild<parlokit::CallView*>();
    ASSERT_NE(view, nullptr) << "the application's call view is the video call view";

    // The far end's video replaces the information column by the texture.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The texture view and its surface can each be missing while the view is being built.
            // One painted frame proves that video travelled as far as the screen, which the mere
            // presence of the widget would not.
            const parlokit::TextureView* texture = view->textureView();
            return texture && texture->surface() && texture->surface()->framesPainted() >= 1;
        },
        10000));
    EXPECT_EQ(screen->findChild<talvano::CallInformationColumn*>(), nullptr);
    // Taken while the texture is shown, this count is the yardstick for the rounds below: if
    // columns registered their watches on the body, it would grow with each switch.
    const std::size_t bodyWatches = screen->body()->watchCount();

    // The talk clock ticks while the column is gone: nothing may write into it.
    const int talked = call(id).talkSecs;
    // With talked at 3 the wait ends at 5 or later, so the call's state has changed while no
    // column exists to receive it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return call(id).talkSecs >= talked + 2; }, 5000));
    QTest::qWait(50);

    // The second round covers a column that is made after an earlier one was already made and
    // removed in this loop.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        farEndVideo(id, false);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return screen->findChild<talvano::CallInformationColumn*>(); }, 5000));
        // The column is looked up again in each round, because turning the video on removes the
        // one found before.
        auto* column = screen->findChild<talvano::CallInformationColumn*>();
        EXPECT_EQ(view->textureView(), nullptr);
        EXPECT_EQ(screen->body()->watchCount(), bodyWatches) << "the column's watches are its own";
        // The new column's badge follows the talk clock.
        const int now = call(id).talkSecs;
        ASSERT_TRUE(QTest::qWaitFor([&] { return call(id).talkSecs > now; }, 5000));
        // The talk time is read inside the lambda: measured against the saved value in now, the
        // badge would already be ahead.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return column->badge()->text() ==
                       talvano::printDuration(std::chrono::seconds(call(id).talkSecs));
            },
            2000))
            << column->badge()->text().toStdString();

        farEndVideo(id, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->textureView() != nullptr; }, 5000));
        // The texture may show up before the old column is gone, so the column's absence is waited
        // for too.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !screen->findChild<talvano::CallInformationColumn*>(); }, 2000));
        const int shown = call(id).talkSecs;
        ASSERT_TRUE(QTest::qWaitFor([&] { return call(id).talkSecs > shown; }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(screen->body()->watchCount(), bodyWatches);
    }
}

TEST_F(CallScreenAppTest, TheGearIsOffWhileTheSettingsMenuHasNoEntryAndTheNextClickStillCounts) {
    signInAndRegister();
    auto* screen = openCallScreen();
    ASSERT_NE(screen, nullptr);
    // Number 301 has no entry of its own in the scenario and gets the default far end, which
    // answers without video.
    const QString audio = talkingCall(screen, QStringLiteral("301"), false);
    auto* gear = screen->body()->settingsButton();
    ASSERT_NE(gear, nullptr);
    EXPECT_TRUE(screen->body()->settingsMenu()->isEmpty()) << "an audio call has no extra menu";
    EXPECT_FALSE(gear->isEnabled());
    // A popup that opens anyway is closed by the timer, so the check cannot hang.
    bool popupOpened = false;
    // The timer is armed before the click, because a menu run modally would keep mouseClick from
    // returning until something closes it.
    QTimer::singleShot(300, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popupOpened = true;
            popup->close();
        }
    });
    QTest::mouseClick(gear, Qt::LeftButton);
    // This outlasts the timer's 300 ms. Its lambda holds popupOpened by reference and has to run
    // before the check reads the flag.
    QTest::qWait(400);
    EXPECT_FALSE(popupOpened);
    talvano::CallBatchControlButton* hangup = nullptr;
    for (auto* b : screen->findChildren<talvano::CallBatchControlButton*>()) {
        if (b->type() == talvano::CallBatchControlButtonType::hangup)
            hangup = b;
    }
    ASSERT_NE(hangup, nullptr);
    QTest::mouseClick(hangup, Qt::LeftButton, {}, hangup->rect().center());
    // The call leaving activeCalls shows that it really ended, not just that the button took the
    // click.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !container().read(parlokit::appCallStateProvider).activeCalls.contains(audio); }, 5000))
        << "the hang-up after the gear reached the call";

    // Sending camera video brings the resolution menu, and the gear with it.
    const QString video = talkingCall(screen, QStringLiteral("600"), true);
    // The menu follows the sending state, so that state is awaited first and the menu after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return call(video).isVideoSending; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->body()->settingsMenu()->isEmpty(); }, 2000));
    // The button is fetched anew, since gear was taken from the body shown for the audio call.
    ASSERT_NE(screen->body()->settingsButton(), nullptr);
    EXPECT_TRUE(screen->body()->settingsButton()->isEnabled());
}

TEST_F(CallScreenAppTest, RebuildingTheSettingsMenuKeepsOneSubmenu) {
    signInAndRegister();
    auto* screen = openCallScreen();
    ASSERT_NE(screen, nullptr);
    const QString id = talkingCall(screen, QStringLiteral("600"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return call(id).isVideoSending; }, 5000));
    auto& notifier = container().notifier(parlokit::callControllerProvider, id);
    // Each turn of the own camera rebuilds the menu: without it, then with it.
    for (int turn = 0; turn < 4; ++turn) {
        // If the camera is sending, the toggle turns it off and the menu must become empty, so
        // isEmpty() has to equal the old value; if it is not sending, both are reversed. Starting
        // from on, the four turns go off, on, off, on.
        const bool sending = call(id).isVideoSending;
        notifier.changeVideoTransmittingState();
        ASSERT_TRUE(QTest::qWaitFor([&] { return call(id).isVideoSending != sending; }, 5000)) << turn;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return screen->body()->settingsMenu()->isEmpty() == sending; }, 2000))
            << turn;
    }
    ASSERT_TRUE(call(id).isVideoSending);
    QMenu* menu = screen->body()->settingsMenu();
    // Clearing a menu's actions need not delete its submenus, so the child widgets are counted as
    // well. Were old ones kept, the first submenu and the two made by the turns back on would give
    // three.
    EXPECT_EQ(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    ASSERT_EQ(menu->actions().size(), 1);
    // The camera in the scenario offers exactly these two sizes.
    EXPECT_EQ(menu->actions()[0]->menu()->actions().size(), 2) << "640x480 and 1280x720";
}

} // namespace
