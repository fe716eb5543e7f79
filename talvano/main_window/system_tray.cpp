/*
 * Gives the main window a tray icon whose menu and click bring the window back or end the
 * application. Construction connects the menu even on a desktop without a tray, so changing the
 * language works there as well. User actions pass through a guarded call into showWindow() or
 * appExit(). The window's close handling relies on canBringBack() to decide whether hiding is
 * possible.
 */
#include "talvano/main_window/system_tray.h"

#include "talvano/icons/png_asset_icon.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/main_window/app_exit.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/system_tray_provider.h"

#include "platform/async/spawn.h"

#include <QIcon>

namespace talvano {

QString SystemTray::toolTip() {
    return QStringLiteral("Rodozud EVI (ZOZE)");
}

SystemTray::SystemTray(platform::Ref& ref, const TalvanoLocalizations& texts) : _ref(ref) {
    _icon.setIcon(pngAssetIcon("assets/velmor/tray/icon.png"));
    _icon.setToolTip(toolTip());
    _show = _menu.addAction(texts.trayShow());
    _menu.addSeparator();
    _exit = _menu.addAction(texts.trayExit());
    connect(_show, &QAction::triggered, this, [this] {
        // An exception must not escape from a slot into Qt's event loop, so the handlers here run
        // guarded and failures are logged.
        platform::guarded(_ref.logger(), QStringLiteral("tray show"), [this] { showWindow(true); });
    });
    connect(_exit, &QAction::triggered, this, [this] {
        platform::guarded(_ref.logger(), QStringLiteral("tray exit"), [this] { appExit(_ref); });
    });
    connect(&_icon, &QSystemTrayIcon::activated, this, &SystemTray::onActivated);
    // The menu opens on a right click by itself once it is the icon's context menu.
    _icon.setContextMenu(&_menu);
    // The provider yields a function, and calling it asks for the state at this moment. After the
    // early return the icon stays invisible, so isShown() and canBringBack() are false.
    if (!_ref.read(systemTrayAvailableProvider)()) {
        _ref.logger().warning(QStringLiteral("the desktop has no system tray; the tray icon is not shown"));
        return;
    }
    _icon.show();
}

SystemTray::~SystemTray() {
    // Members are destroyed in reverse order, so the menu goes before the icon; detaching it first
    // keeps the icon from referring to a destroyed menu.
    _icon.setContextMenu(nullptr);
}

bool SystemTray::canBringBack() const {
    // Both tests are needed: the icon's visible flag records that it was shown, while the tray
    // host may have disappeared since.
    return isShown() && _ref.read(systemTrayAvailableProvider)();
}

void SystemTray::retranslate(const TalvanoLocalizations& texts) {
    _show->setText(texts.trayShow());
    _exit->setText(texts.trayExit());
}

void SystemTray::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // Trigger is the plain click. Other reasons, such as the right click that opens the menu, must
    // not show the window.
    if (reason != QSystemTrayIcon::Trigger) {
        return;
    }
    platform::guarded(_ref.logger(), QStringLiteral("tray click"), [this] { showWindow(false); });
}

void SystemTray::showWindow(bool focus) {
    platform::WindowController* window = _ref.read(mainWindowControllerProvider);
    if (!window) {
        return;
    }
    // A minimized window is restored before it is shown. The menu entry also asks for focus, while
    // a click on the icon does not.
    if (window->isMinimized()) {
        window->restore();
    }
    window->show();
    if (focus) {
        window->focus();
    }
}

SystemTray& initSystemTray(platform::Ref& ref) {
    // The first read creates the tray through its provider.
    return *ref.read(systemTrayProvider);
}

} // namespace talvano
