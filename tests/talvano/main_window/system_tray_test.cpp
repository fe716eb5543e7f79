/*
 * Drives the tray object, read from the fixture's container, and checks what it does to the
 * fixture's window and to the recorded shutdown steps. Clicks are simulated by calling the
 * activation handler and menu choices by triggering their actions, so the tests need no real tray
 * on the desktop.
 */
#include "main_window_fixture.h"

#include "talvano/main_window/system_tray.h"
#include "talvano/main_window/system_tray_provider.h"

#include <gtest/gtest.h>

using mainwindowtest::MainWindowFixture;

namespace {

// The test runs on a desktop without a tray (offscreen).
TEST(SystemTrayTest, WithoutATrayItIsLoggedAndTheApplicationCarriesOn) {
    // The fixture is built without a tray answer, so Qt's own answer decides. With a real tray
    // present the warning expected below would not be due, and the test stops here.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    MainWindowFixture f;
    talvano::SystemTray& tray = *f.container->read(talvano::systemTrayProvider);
    EXPECT_EQ(&tray, f.container->read(talvano::systemTrayProvider).get()) << "one per window";
    EXPECT_FALSE(tray.isShown());
    ASSERT_EQ(f.log.warnings.size(), 1);
    EXPECT_TRUE(f.log.warnings.front().contains(QStringLiteral("no system tray")));
    EXPECT_EQ(tray.icon().toolTip(), QStringLiteral("Rodozud EVI (ZOZE)"));
    EXPECT_FALSE(tray.icon().icon().isNull());
    EXPECT_TRUE(f.steps.isEmpty());
    EXPECT_TRUE(f.window.isVisible());
}

TEST(SystemTrayTest, MenuAndClicksBringTheWindowBackOrEndTheApplication) {
    MainWindowFixture f;
    talvano::SystemTray& tray = *f.container->read(talvano::systemTrayProvider);
    const auto entries = tray.menu().actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Show"));
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Exit"));

    const struct {
        const char* what;
        bool minimised;
        std::function<void()> act;
        bool shown;
    } cases[] = {
        {"click", false, [&] { tray.onActivated(QSystemTrayIcon::Trigger); }, true},
        {"click on a minimised window", true, [&] { tray.onActivated(QSystemTrayIcon::Trigger); }, true},
        {"right click", false, [&] { tray.onActivated(QSystemTrayIcon::Context); }, false},
        {"double click", false, [&] { tray.onActivated(QSystemTrayIcon::DoubleClick); }, false},
        {"Show", false, [&] { tray.showAction().trigger(); }, true},
        {"Show on a minimised window", true, [&] { tray.showAction().trigger(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Hidden first, so a window visible after the action can only have been brought back by
        // it.
        f.controller.hide();
        if (c.minimised) {
            f.controller.minimize();
        }
        c.act();
        EXPECT_EQ(f.window.isVisible(), c.shown);
        if (c.shown) {
            EXPECT_FALSE(f.controller.isMinimized());
        }
        EXPECT_TRUE(f.steps.isEmpty());
        f.controller.restore();
    }

    // Exit must be seen to hide the window, so it has to be visible beforehand.
    f.controller.show();
    tray.exitAction().trigger();
    EXPECT_FALSE(f.window.isVisible());
    // The order matters: the log is flushed and the store closed before the exit with status 0.
    EXPECT_EQ(f.steps, (QStringList{"flushLog", "closeStore", "exit 0"}));
}

} // namespace
