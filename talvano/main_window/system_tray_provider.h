#pragma once

#include "talvano/main_window/system_tray.h"

#include "platform/state/state.h"
#include "talvano/state/localizations_provider.h"

#include <memory>

namespace talvano {

inline const platform::Provider<std::shared_ptr<SystemTray>> systemTrayProvider{
    "systemTrayProvider",
    [](platform::Ref& ref) { return std::make_shared<SystemTray>(ref, *ref.read(localizationsProvider)); }};

} // namespace talvano
