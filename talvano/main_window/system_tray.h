#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/ref.h"
#include "platform/windows/window_controller.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

namespace talvano {

class TalvanoLocalizations;

// The tray icon of the main window with its menu "Show" / "Exit". Where the desktop has
// no tray the icon is not shown, which is logged, and the application carries on.
class SystemTray : public QObject {
    Q_OBJECT
public:
    // The tooltip of the icon.
    static QString toolTip();

    SystemTray(platform::Ref& ref, const TalvanoLocalizations& texts);
    ~SystemTray() override;

    bool isShown() const { return _icon.isVisible(); }
    // The icon is on the desktop's tray now, so its "Show" can bring a hidden window back.
    bool canBringBack() const;
    QSystemTrayIcon& icon() { return _icon; }
    QMenu& menu() { return _menu; }
    QAction& showAction() { return *_show; }
    QAction& exitAction() { return *_exit; }

    // The texts of the current language.
    void retranslate(const TalvanoLocalizations& texts);
    void onActivated(QSystemTrayIcon::ActivationReason reason);

private:
    void showWindow(bool focus);

    platform::Ref& _ref;
    QSystemTrayIcon _icon;
    QMenu _menu;
    QAction* _show = nullptr;
    QAction* _exit = nullptr;
};

// Makes the tray once per main window (later calls return the same one).
SystemTray& initSystemTray(platform::Ref& ref);

} // namespace talvano
