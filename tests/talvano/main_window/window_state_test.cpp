/*
 * Exercises the holder of the window's state in both directions: what happens to the real window
 * is copied into the record, and calls on the notifier change the window. Window changes are made
 * through the fixture's controller, and most of their results are awaited with a time limit
 * because they come back as events. Delays between height changes run on the fixture's virtual
 * timers, so no real time passes for them. The holder has to be read or its notifier fetched
 * before it can react to anything, which is why some tests read the state first and drop the
 * result.
 */
#include "main_window_fixture.h"

#include "talvano/main_window/min_window_height.h"
#include "talvano/state/interface_state_holders.h"

#include <QCloseEvent>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using mainwindowtest::MainWindowFixture;
using talvano::WindowSizeAction;

namespace {

// Signed in, the close button hides the window only where the tray's "Show" can bring it
// back; on a desktop without a tray it minimises it instead, so it is never lost.
TEST(WindowStateTest, TheCloseButtonHidesOrMinimisesWhileSignedInAndEndsTheApplicationWhileSignedOut) {
    enum class After { hidden, minimised, ended };
    // The tray matters only in the signed-in rows; signed out, the application ends with or
    // without one. An unset tray leaves the provider alone, so Qt's own answer is used.
    const struct {
        const char* what;
        bool signedIn;
        std::optional<bool> tray;
        After after;
    } cases[] = {
        {"signed in, with a tray", true, true, After::hidden},
        {"signed in, without a tray", true, false, After::minimised},
        {"signed in, offscreen (Qt says no tray)", true, std::nullopt, After::minimised},
        {"signed out, with a tray", false, true, After::ended},
        {"signed out, without a tray", false, false, After::ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row, because closing leaves the window hidden or minimised and
        // may have recorded shutdown steps.
        MainWindowFixture f(nullptr, c.tray);
        (void)f.state();
        EXPECT_TRUE(f.controller.isPreventClose()) << "turned on when the holder is made";
        if (c.signedIn) {
            f.signIn();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));

        // The user's click on the frame's close button.
        QCloseEvent click;
        // The event is delivered before this call returns, so its result can be checked at once. A
        // new event starts out accepted, so finding it not accepted shows that the close was
        // refused.
        QCoreApplication::sendEvent(&f.window, &click);

        EXPECT_FALSE(click.isAccepted()) << "the window itself never closes";
        switch (c.after) {
        case After::hidden:
            EXPECT_FALSE(f.window.isVisible());
            EXPECT_EQ(f.state().latestEvent, QStringLiteral("hide")) << "the hide followed the close";
            EXPECT_TRUE(f.steps.isEmpty()) << f.steps.join(',').toStdString();
            break;
        case After::minimised:
            EXPECT_TRUE(f.window.isVisible()) << "still on the taskbar";
            // Minimising reaches the record through a window event, so it is polled for up to 2000
            // ms rather than read once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return f.state().isMinimized; }, 2000));
            EXPECT_TRUE(f.controller.isMinimized());
            EXPECT_TRUE(f.steps.isEmpty()) << f.steps.join(',').toStdString();
            break;
        case After::ended:
            EXPECT_FALSE(f.window.isVisible());
            EXPECT_EQ(f.steps, (QStringList{"flushLog", "closeStore", "exit 0"}));
            break;
        }
    }
}

TEST(WindowStateTest, WindowEventsKeepTheRecord) {
    MainWindowFixture f;
    (void)f.state();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    // The starting value is pinned here; without it the check after maximising could pass with
    // nothing having changed.
    EXPECT_TRUE(f.container->read(talvano::isDetailsPanelHidden));

    f.controller.maximize();
    // Each change is awaited before the next is made, so that a late event from one step is not
    // taken for the result of another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.state().isMaximized; }, 2000));
    EXPECT_FALSE(f.container->read(talvano::isDetailsPanelHidden)) << "maximising shows the details pane";
    f.controller.unmaximize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.state().isMaximized; }, 2000));
    EXPECT_FALSE(f.container->read(talvano::isDetailsPanelHidden)) << "and un-maximising leaves it shown";

    f.controller.minimize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.state().isMinimized; }, 2000));
    f.controller.restore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.state().isMinimized; }, 2000));

    f.controller.setFullScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.state().isFullscreen; }, 2000));
    EXPECT_EQ(f.state().latestEvent, QStringLiteral("enter-full-screen"));
    f.controller.setFullScreen(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.state().isFullscreen; }, 2000));

    f.controller.setSize(QSize(500, 640));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.state().size == QSize(500, 640); }, 2000));
    f.controller.setPosition(QPoint(70, 80));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.state().position == QPoint(70, 80); }, 2000));

    // Focus events are handed straight to the notifier, so the result does not depend on the
    // desktop giving the window focus.
    f.notifier().onWindowEvent(platform::WindowEvent::focus);
    EXPECT_TRUE(f.state().isFocused);
    EXPECT_EQ(f.state().latestEvent, QStringLiteral("focus"));
    f.notifier().onWindowEvent(platform::WindowEvent::blur);
    EXPECT_FALSE(f.state().isFocused);
    EXPECT_EQ(f.state().latestEvent, QStringLiteral("blur"));
}

// Three requests of 20 made together are queued, not merged: 550 becomes 570 at once, 590 after
// 500 ms and 610 after 1000 ms. The width stays at 360.
TEST(WindowStateTest, RelativeHeightChangesRunOneAtATimeHalfASecondApart) {
    MainWindowFixture f;
    ASSERT_EQ(f.controller.size(), QSize(360, 550));
    for (int i = 0; i < 3; ++i) {
        f.notifier().changeWindowSizeRel(WindowSizeAction::expand, 20);
    }
    EXPECT_EQ(f.controller.size().height(), 570) << "the first starts at once";
    // Stopping at 499 ms and then adding 1 ms pins the pause at exactly half a second.
    f.timers.advance(499ms);
    EXPECT_EQ(f.controller.size().height(), 570);
    f.timers.advance(1ms);
    EXPECT_EQ(f.controller.size().height(), 590);
    f.timers.advance(500ms);
    EXPECT_EQ(f.controller.size(), QSize(360, 610));

    // Idle again: the next starts at once, from the size the others left.
    f.timers.advance(500ms);
    // The pause after the third change has run out as well, so this request does not wait: 610 -
    // 60 = 550.
    f.notifier().changeWindowSizeRel(WindowSizeAction::shrink, 60);
    EXPECT_EQ(f.controller.size(), QSize(360, 550));
}

TEST(WindowStateTest, EnteringTheHomeScreenSetsItsGeometry) {
    for (const bool isOperator : {false, true}) {
        SCOPED_TRACE(isOperator ? "operator" : "user");
        auto instance = std::make_shared<talvano::EngineInstance>();
        // The fraction shows how the height becomes whole pixels: 675.6 is cut to 675, not rounded
        // to 676.
        instance->minWindowHeight = 675.6;
        MainWindowFixture f(instance);
        f.signIn(isOperator);
        // Position and resizability are set to something other than the expected result, so the
        // checks below prove that entering the screen changed them.
        f.controller.setPosition(QPoint(300, 200));
        f.controller.setResizable(false);

        f.notifier().enteredHomeScreen();

        EXPECT_EQ(f.container->read(talvano::detailsWidthProvider), 1225.0);
        EXPECT_EQ(f.steps, QStringList{"call screen"});
        EXPECT_TRUE(f.controller.isPreventClose());
        EXPECT_TRUE(f.controller.isResizable());
        EXPECT_EQ(f.window.minimumSize(), QSize(425, 675));
        // An operator's window is maximised. Any other user's takes its minimum size and moves to
        // the top left corner.
        if (isOperator) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.controller.isMaximized(); }, 2000));
        } else {
            EXPECT_FALSE(f.controller.isMaximized());
            EXPECT_EQ(f.controller.size(), QSize(425, 675));
            EXPECT_EQ(f.controller.position(), QPoint(0, 0));
        }
    }
}

TEST(WindowStateTest, MinimumHeightIsThreeQuartersOfTheLogicalScreenHeight) {
    // The second number of a screen is its scale and must not enter the result: 900 * 0.75 = 675
    // at scale 1.0 and at 2.0, and 1080 * 0.75 = 810 at 1.25. With no screen the height falls back
    // to 800.
    const struct {
        std::optional<talvano::ScreenInfo> screen;
        double height;
    } cases[] = {
        {talvano::ScreenInfo{QRectF(0, 0, 1440, 900), 1.0}, 675.0},
        {talvano::ScreenInfo{QRectF(0, 0, 1440, 900), 2.0}, 675.0}, // already logical pixels
        {talvano::ScreenInfo{QRectF(0, 0, 1920, 1080), 1.25}, 810.0},
        {std::nullopt, 800.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(talvano::minWindowHeightFor(c.screen), c.height);
    }
}

TEST(WindowStateTest, WithoutAWindowControllerTheHolderCannotBeMade) {
    platform::NullLogger log;
    platform::VirtualTimerFactory timers{log};
    // Built without overrides, so nothing supplies the window controller and reading the state has
    // to throw.
    platform::ProviderContainer container(log, timers);
    EXPECT_THROW((void)container.read(talvano::windowStateProvider), std::logic_error);
}

} // namespace
