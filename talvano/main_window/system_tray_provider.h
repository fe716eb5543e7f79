#pragma once

#include "talvano/main_window/system_tray.h"

#include "platform/state/state.h"
#include "talvano/state/localizations_provider.h"

#include <QSystemTrayIcon>

#include <functional>
#include <memory>

namespace talvano {

// Whether the desktop shows tray icons now (a tray host may come and go); the shell may
// replace Qt's answer.
inline const platform::Provider<std::function<bool()>> systemTrayAvailableProvider{
    "systemTrayAvailableProvider", [](platform::Ref&) -> std::function<bool()> {
        return [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    }};

inline const platform::Provider<std::shared_ptr<SystemTray>> systemTrayProvider{
    "systemTrayProvider",
    [](platform::Ref& ref) { return std::make_shared<SystemTray>(ref, *ref.read(localizationsProvider)); }};

} // namespace talvano
