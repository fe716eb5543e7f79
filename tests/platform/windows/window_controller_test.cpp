/*
 * Drives a WindowController over a real QWidget and checks both the state of the widget and the
 * names of the events the controller emits. The fixture joins a window, its controller and a list
 * that receives the name of each event. Tests act through the controller and, where the window
 * system answers later, let the Qt event loop run before they compare. Where a test clears the
 * list before an action, events from showing the window cannot satisfy its check.
 */
#include "platform/windows/window_controller.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using platform::WindowController;
using platform::WindowEvent;

namespace {

struct Fixture {
    Fixture() : controller(window, 3) {
        // The lambda keeps this, so a fixture must not be copied or moved; the tests hold it as a
        // local variable.
        QObject::connect(&controller, &WindowController::windowEvent,
                         [this](WindowEvent e) { events.push_back(platform::windowEventName(e)); });
    }

    // Declared before the controller, which is built from a reference to it. Members are destroyed
    // in reverse order, so the widget also outlives the controller.
    QWidget window;
    WindowController controller;
    std::vector<QString> events;
};

TEST(WindowControllerTest, FrameTitleAndCentre) {
    Fixture f;
    EXPECT_EQ(f.controller.windowId(), 3);
    f.controller.setFrame(QRect(10, 20, 360, 550));
    f.controller.setTitle(QStringLiteral("Талвано"));
    f.controller.show();
    EXPECT_EQ(f.controller.size(), QSize(360, 550));
    EXPECT_EQ(f.controller.position(), QPoint(10, 20));
    EXPECT_EQ(f.controller.frame(), QRect(10, 20, 360, 550));
    EXPECT_EQ(f.window.windowTitle(), QStringLiteral("Талвано"));
    EXPECT_EQ(f.controller.title(), QStringLiteral("Талвано"));

    f.controller.center();
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // One pixel of distance is allowed because QRect::center rounds to whole pixels: a 360 wide
    // rectangle at x 0 has its centre at (0 + 359) / 2 = 179, not 179.5.
    EXPECT_LE((f.window.frameGeometry().center() - centre).manhattanLength(), 1);

    // Not resizable: the size is fixed but can still be set from code.
    f.controller.setMinimumSize(QSize(300, 400));
    f.controller.setResizable(false);
    // Both limits have to move with the size. If they stayed at 360 by 550, Qt would clamp the new
    // size back to that.
    f.controller.setSize(QSize(425, 600));
    EXPECT_EQ(f.window.minimumSize(), QSize(425, 600));
    EXPECT_EQ(f.window.maximumSize(), QSize(425, 600));
    // The lock had overwritten the minimum of the widget with 425 by 600, so the 300 by 400 set
    // earlier has to be remembered by the controller to come back here. The size itself stays.
    f.controller.setResizable(true);
    EXPECT_EQ(f.window.minimumSize(), QSize(300, 400));
    EXPECT_EQ(f.window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(f.controller.size(), QSize(425, 600));
}

TEST(WindowControllerTest, ClosePreventionTurnsCloseIntoAnEvent) {
    for (const bool prevent : {true, false}) {
        SCOPED_TRACE(prevent ? "prevented" : "not prevented");
        Fixture f;
        f.controller.setPreventClose(prevent);
        f.controller.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
        // The events of showing the window have arrived by now and are dropped, so that front()
        // below is the first event of the close.
        f.events.clear();
        f.controller.close();
        // Only the first event is checked, since a close that is let through also hides the
        // window.
        EXPECT_EQ(f.events.front(), QStringLiteral("close"));
        EXPECT_EQ(f.controller.isVisible(), prevent);
        // The button of the window frame takes the same way.
        f.controller.show();
        f.events.clear();
        // A QCloseEvent starts out accepted, so a refusal must come from the controller. Sending
        // it directly does not hide the widget, which is why exactly one event is expected in both
        // rounds.
        QCloseEvent byUser;
        QCoreApplication::sendEvent(&f.window, &byUser);
        EXPECT_EQ(byUser.isAccepted(), !prevent);
        EXPECT_EQ(f.events, std::vector<QString>{QStringLiteral("close")});
    }
}

TEST(WindowControllerTest, EachChangeOfTheWindowIsReportedByName) {
    Fixture f;
    f.controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    // The cases share one window and run in this order: unmaximize needs the maximize before it,
    // restore the minimize, and show the hide.
    const struct {
        const char* what;
        std::function<void(WindowController&)> act;
        QString event;
        std::function<bool(const WindowController&)> holds;
    } cases[] = {
        {"maximize", [](auto& c) { c.maximize(); }, "maximize", [](auto& c) { return c.isMaximized(); }},
        {"unmaximize", [](auto& c) { c.unmaximize(); }, "unmaximize",
         [](auto& c) { return !c.isMaximized(); }},
        {"minimize", [](auto& c) { c.minimize(); }, "minimize", [](auto& c) { return c.isMinimized(); }},
        {"restore", [](auto& c) { c.restore(); }, "restore", [](auto& c) { return !c.isMinimized(); }},
        {"full screen", [](auto& c) { c.setFullScreen(true); }, "enter-full-screen",
         [](auto& c) { return c.isFullScreen(); }},
        {"leave full screen", [](auto& c) { c.setFullScreen(false); }, "leave-full-screen",
         [](auto& c) { return !c.isFullScreen(); }},
        {"resize", [](auto& c) { c.setSize(QSize(401, 402)); }, "resize",
         [](auto& c) { return c.size() == QSize(401, 402); }},
        {"move", [](auto& c) { c.setPosition(QPoint(33, 44)); }, "move",
         [](auto& c) { return c.position() == QPoint(33, 44); }},
        {"hide", [](auto& c) { c.hide(); }, "hide", [](auto& c) { return !c.isVisible(); }},
        {"show", [](auto& c) { c.show(); }, "show", [](auto& c) { return c.isVisible(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.events.clear();
        c.act(f.controller);
        // Waits up to two seconds for both an event and the new state, because the window system
        // may deliver them at different times.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.events.empty() && c.holds(f.controller); }, 2000));
        // The name may stand anywhere in the list, as one action can cause several events;
        // maximizing, for example, also changes the size.
        EXPECT_NE(std::find(f.events.begin(), f.events.end(), c.event), f.events.end())
            << f.events.front().toStdString();
    }
}

TEST(WindowControllerTest, FocusAndBlurFollowTheActiveWindow) {
    Fixture f;
    f.controller.show();
    f.controller.focus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    EXPECT_TRUE(f.controller.isFocused());
    EXPECT_NE(std::find(f.events.begin(), f.events.end(), QStringLiteral("focus")), f.events.end());

    QWidget other;
    other.show();
    other.activateWindow();
    // Showing and activating the second window takes the focus away, but only once the window
    // system has handled it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.controller.isFocused(); }, 2000));
    EXPECT_NE(std::find(f.events.begin(), f.events.end(), QStringLiteral("blur")), f.events.end());
}

TEST(WindowControllerTest, AWindowGoneFirstLeavesCallsHarmless) {
    auto window = std::make_unique<QWidget>();
    WindowController controller(*window, 0);
    // The widget goes while the controller stays. From here on setters must do nothing and getters
    // give empty answers; QSize() is the invalid size of -1 by -1, not 0 by 0.
    window.reset();
    controller.setFrame(QRect(0, 0, 10, 10));
    controller.show();
    controller.close();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(controller.size(), QSize());
    EXPECT_EQ(controller.window(), nullptr);
}

} // namespace
