// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "engine_state_fixture.h"

#include "talvano/l10n/talvano_localizations.h"
#include "talvano/main_window/app_exit.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/placeholders/route_placeholder_page.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/pages/root/find_call_id.h"
#include "talvano/pages/root/root_view_hooks.h"
#include "talvano/state/interface_state_holders.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/fixed_account.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using parlokit::CallState;
using talvano::CommunicatorApp;
using talvano::WindowType;

namespace {

// Opens the main window on the fixture's container, presses keys in it and reads the effect from
// the engine's entries for answering and hanging up. A test has to call startRegistered before it
// makes calls, and the window can be built before or after them, because the keys look for a call
// at the moment they are pressed.
class RootViewKeysTest : public statetest::EngineStateTest {
protected:
    std::unique_ptr<CommunicatorApp> makeApp() {
        auto app = std::make_unique<CommunicatorApp>(*container, WindowType::main);
        app->resize(425, 550);
        return app;
    }
    // What the user presses goes to the focused widget of the page first; a line edit
    // leaves Enter and Escape to the window.
    void press(CommunicatorApp& app, Qt::Key key) {
        // The field is a child of the current page, so a key it leaves alone climbs the parent
        // chain up to the window. The helper needs a router with a current page and so works for a
        // main window only.
        auto* field = new QLineEdit(app.router()->currentPage());
        field->setFocus();
        QTest::keyClick(field, key);
        // Removed straight away, so that the page is left as it was and the next press brings its
        // own focused field.
        delete field;
    }
    // Both counters run over the whole test and are not reset between presses, so a test compares
    // with a running total or with a count taken just before the key.
    std::size_t accepts() { return entriesOf("CallController.acceptWithMedia").size(); }
    std::size_t hangUps() { return entriesOf("CallController.hangUp").size(); }
};

TEST_F(RootViewKeysTest, EnterAnswersTheFirstRingingIncomingCallOnly) {
    startRegistered();
    auto root = makeApp();

    // An outgoing call that rings is not answered by Enter.
    const QString outgoing = placeCall(QStringLiteral("sip:301@demo.example"));
    // The call has to be seen ringing first. Otherwise the zero below could mean that the call was
    // not there yet, and not that its direction ruled it out.
    ASSERT_TRUE(waitForState(outgoing, CallState::ringing));
    press(*root, Qt::Key_Return);
    EXPECT_EQ(accepts(), 0u);

    // The order in which the two calls arrive decides which one is answered, so first has to be
    // made before second.
    const QString first = incomingCall(QStringLiteral("sip:201@demo.example"));
    const QString second = incomingCall(QStringLiteral("sip:202@demo.example"));
    ASSERT_TRUE(waitForState(first, CallState::incoming));
    ASSERT_TRUE(waitForState(second, CallState::incoming));
    ASSERT_EQ(root->router()->location(), QStringLiteral("/login")) << "keys work on any page";

    // Key_Enter is the key of the number pad and Key_Return the main one. The test uses both,
    // since the window has to treat them alike.
    press(*root, Qt::Key_Enter);
    // Once the first call is current it no longer counts as ringing, which is what lets the next
    // press reach the second call.
    ASSERT_TRUE(waitForState(first, CallState::current));
    ASSERT_EQ(accepts(), 1u);
    // The newest entry belongs to the press above, because the count has just been checked to be
    // 1.
    const auto accept = entriesOf("CallController.acceptWithMedia").back()["args"];
    EXPECT_EQ(accept["callId"], first.toStdString());
    EXPECT_FALSE(accept["media"].empty()) << "answered with the call's current media";
    // One press answers one call: the second keeps ringing.
    EXPECT_EQ(call(second).callState, CallState::incoming);

    press(*root, Qt::Key_Return);
    ASSERT_TRUE(waitForState(second, CallState::current));
    EXPECT_EQ(accepts(), 2u);

    // Nothing rings any more: Enter does nothing.
    press(*root, Qt::Key_Return);
    // Gives a late answer time to appear, so that the unchanged count of 2 means something.
    settle();
    EXPECT_EQ(accepts(), 2u);
}

// Each case brings one call into a live state, presses Escape once and expects one hang-up for
// that very call. The calls are made one at a time, so the case alone decides what Escape finds.
TEST_F(RootViewKeysTest, EscapeHangsUpTheFirstLiveCallInEitherDirection) {
    startRegistered();
    auto root = makeApp();
    // Each make function returns the call's id only after waiting for the state that its case
    // names. The four states are hold, incoming, ringing and current.
    const struct {
        const char* what;
        std::function<QString()> make;
    } cases[] = {
        {"a call on hold",
         [&] {
             const QString id = placeCall(QStringLiteral("sip:302@demo.example"));
             EXPECT_TRUE(waitForState(id, CallState::current));
             // The call has to be current before it can be put on hold, hence the wait above and a
             // second one for the hold itself.
             callNotifier(id).changeHold();
             EXPECT_TRUE(waitForState(id, CallState::hold));
             return id;
         }},
        {"a ringing incoming call (rejected)",
         [&] {
             const QString id = incomingCall(QStringLiteral("sip:203@demo.example"));
             EXPECT_TRUE(waitForState(id, CallState::incoming));
             return id;
         }},
        {"a ringing outgoing call",
         [&] {
             const QString id = placeCall(QStringLiteral("sip:303@demo.example"));
             EXPECT_TRUE(waitForState(id, CallState::ringing));
             return id;
         }},
        {"a talking call",
         [&] {
             const QString id = placeCall(QStringLiteral("sip:304@demo.example"));
             EXPECT_TRUE(waitForState(id, CallState::current));
             return id;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = c.make();
        ASSERT_FALSE(id.isEmpty());
        // Earlier cases have left their own entries, so the check is for one more than before and
        // not for a fixed number.
        const std::size_t before = hangUps();
        press(*root, Qt::Key_Escape);
        EXPECT_EQ(hangUps(), before + 1);
        EXPECT_EQ(entriesOf("CallController.hangUp").back()["args"]["id"], id.toStdString());
        // The call must be over before the next case starts, or the next Escape could find this
        // one still live.
        ASSERT_TRUE(waitForState(id, CallState::over));
        EXPECT_TRUE(app().activeCalls.isEmpty());
    }
    const std::size_t before = hangUps();
    press(*root, Qt::Key_Escape);
    EXPECT_EQ(hangUps(), before) << "no live call: nothing to hang up";
}

// Checks the search with two calls in the set, an outgoing one in state ringing and, after it, an
// incoming one in state incoming. A call is found only if both its state and its direction are
// among those asked for.
TEST_F(RootViewKeysTest, FindCallIdWalksTheActiveSetInOrder) {
    startRegistered();
    const QString outgoing = placeCall(QStringLiteral("sip:305@demo.example"));
    ASSERT_TRUE(waitForState(outgoing, CallState::ringing));
    const QString incoming = incomingCall(QStringLiteral("sip:204@demo.example"));
    ASSERT_TRUE(waitForState(incoming, CallState::incoming));
    using parlokit::CallType;
    // In the second row both calls match and the outgoing one wins, as it was placed first. In the
    // third row the only call in state ringing is outgoing, so asking for incoming finds nothing.
    // In the last row the directions fit but neither call is current or on hold.
    const struct {
        std::vector<CallState> states;
        std::vector<CallType> directions;
        std::optional<QString> found;
    } cases[] = {
        {{CallState::incoming, CallState::ringing}, {CallType::incoming}, incoming},
        {{CallState::incoming, CallState::ringing}, {CallType::incoming, CallType::outgoing}, outgoing},
        {{CallState::ringing}, {CallType::incoming}, std::nullopt},
        {{CallState::current, CallState::hold}, {CallType::incoming, CallType::outgoing}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(talvano::findCallId(*container, c.states, c.directions), c.found);
    }
    // Both calls are ended directly through the engine and awaited, so that none is live when the
    // fixture is taken down.
    parlokit::CallController::hangUp(parlokit::fixedAccountId(), outgoing);
    parlokit::CallController::hangUp(parlokit::fixedAccountId(), incoming);
    ASSERT_TRUE(waitForState(incoming, CallState::over));
    ASSERT_TRUE(waitForState(outgoing, CallState::over));
}

// Checks the order of leaving: the engine's exit comes first, then the log is flushed, the store
// is closed and the process ends with status 0.
TEST_F(RootViewKeysTest, AppExitStopsTheEngineBeforeTheLogAndTheStoreGo) {
    startRegistered();
    QWidget window;
    platform::WindowController controller(window, 0);
    window.show();
    QStringList steps;
    // Counts the engine's exits at the moment it is called. Each hook writes that count next to
    // its name, which turns the order of steps into text that can be compared.
    const auto exits = [] { return entriesOf("Client.exit").size(); };
    // The hooks take the place of the real steps. The last one only notes the status, so the test
    // process goes on to its checks.
    talvano::appExit(
        &controller,
        talvano::AppExitHooks{[&] { steps << QStringLiteral("flushLog %1").arg(exits()); },
                              [&] { steps << QStringLiteral("closeStore %1").arg(exits()); },
                              [&](int status) { steps << QStringLiteral("exit %1").arg(status); }},
        log);
    EXPECT_FALSE(window.isVisible());
    // The 1 after flushLog and closeStore says that the engine had already left when each of them
    // ran. A 0 there would mean that the log or the store went first.
    EXPECT_EQ(steps, (QStringList{"flushLog 1", "closeStore 1", "exit 0"}));
}

// Before the engine has started there are no calls: the keys do nothing and nothing fails.
TEST(RootViewTest, KeysBeforeTheEngineStartsDoNothing) {
    // The container is given the logger and the timers, so both are declared before it and
    // destroyed after it.
    platform::NullLogger log;
    platform::VirtualTimerFactory timers{log};
    platform::ProviderContainer container(log, timers);
    CommunicatorApp app(container, WindowType::main);
    QTest::keyClick(&app, Qt::Key_Return);
    QTest::keyClick(&app, Qt::Key_Escape);
    // Pressing a key must not create the call state as a side effect of looking for a call.
    EXPECT_FALSE(container.contains(parlokit::appCallStateProvider));
    // False reports that there was no call to act on, and asking is allowed even though the engine
    // is not running.
    EXPECT_FALSE(talvano::answerRingingCall(container));
    EXPECT_FALSE(talvano::hangUpCurrentCall(container));
}

// Goes through the three window types with the same overrides. Only the main window has a router,
// runs the start-up hook and follows the language setting, while the other two show the page they
// are given.
TEST(RootViewTest, MainWindowStartsOnTheSignInPageAndRunsTheStartUpAfterItsFirstFrame) {
    for (const WindowType type : {WindowType::main, WindowType::chat, WindowType::fileTransfer}) {
        SCOPED_TRACE(static_cast<int>(type));
        platform::NullLogger log;
        platform::VirtualTimerFactory timers{log};
        int started = 0;
        // The hook is replaced by a counter, and the language is fixed to English so that the
        // Russian texts of the sub-windows cannot come from the setting.
        platform::ProviderContainer container(
            log, timers,
            {talvano::firstFrameHookProvider.overrideWithValue(talvano::FirstFrameHook{[&] { ++started; }}),
             talvano::langCodeProvider.overrideWith(
                 [](platform::Ref&) { return std::optional<QString>("en"); })});
        auto page = std::make_unique<QLabel>(QStringLiteral("prepared"));
        // Taken before the page is moved into the app. It turns null if the page is destroyed,
        // which is how the test later knows that the window has kept it.
        QPointer<QLabel> prepared = page.get();
        CommunicatorApp app(container, type, type == WindowType::main ? nullptr : std::move(page));
        EXPECT_EQ(started, 0) << "not before the first frame";
        app.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
        QTest::qWait(20);
        // Asks for a second frame, so that a hook tied to every paint and not just to the first
        // would count 2.
        app.update();
        QTest::qWait(20);
        if (type == WindowType::main) {
            EXPECT_EQ(started, 1) << "once";
            ASSERT_NE(app.router(), nullptr);
            EXPECT_EQ(app.router()->location(), QStringLiteral("/login"));
            auto* login = dynamic_cast<talvano::Login*>(app.router()->currentPage());
            ASSERT_NE(login, nullptr);
            EXPECT_TRUE(login->isVisible());
            EXPECT_EQ(app.localizations().localeName(), QStringLiteral("en"));
            EXPECT_EQ(app.localizations().trayShow(), QStringLiteral("Show"));
        } else {
            EXPECT_EQ(started, 0) << "sub-windows start no app-wide services";
            EXPECT_EQ(app.router(), nullptr);
            ASSERT_FALSE(prepared.isNull());
            EXPECT_TRUE(prepared->isVisible());
            EXPECT_EQ(app.localizations().localeName(), QStringLiteral("ru"))
                << "sub-windows stay in Russian";
            EXPECT_EQ(app.localizations().trayShow(), QStringLiteral("Развернуть"));
        }
        // The style sheet is empty for the chat window alone; the main and file transfer windows
        // both have one.
        EXPECT_EQ(app.styleSheet().isEmpty(), type == WindowType::chat)
            << "a chat window keeps the default look";
    }
}

TEST(RootViewTest, AChangeOfTheLanguageCodeReloadsTheTexts) {
    platform::NullLogger log;
    platform::VirtualTimerFactory timers{log};
    platform::ProviderContainer container(log, timers,
                                          {talvano::langCodeProvider.overrideWith(
                                              [](platform::Ref&) { return std::optional<QString>("ru"); })});
    CommunicatorApp app(container, WindowType::main);
    EXPECT_EQ(app.localizations().trayExit(), QStringLiteral("Выход"));
    container.notifier(talvano::langCodeProvider).setState(QStringLiteral("en"));
    // Once the change's own call has returned.
    QCoreApplication::sendPostedEvents(&app);
    EXPECT_EQ(app.localizations().trayExit(), QStringLiteral("Exit"));
}

} // namespace
