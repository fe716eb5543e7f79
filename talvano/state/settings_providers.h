#pragma once

#include "platform/state/state.h"
#include "platform/store/box.h"
#include "talvano/state/settings.h"

#include <memory>

namespace talvano {

// The open box "settings". Only the main window has it: its shell overrides this with
// the box its store opened; elsewhere it is nullptr and settingsProvider fails.
inline const platform::Provider<platform::Box*> settingsBoxProvider{
    "settingsBoxProvider", [](platform::Ref&) -> platform::Box* { return nullptr; }};

// An encrypted box for the settings that are secrets (the broker password). Optional.
inline const platform::Provider<platform::Box*> settingsSecretsBoxProvider{
    "settingsSecretsBoxProvider", [](platform::Ref&) -> platform::Box* { return nullptr; }};

std::shared_ptr<Settings> makeSettings(platform::Ref& ref);

// The window's Settings, made on first read and kept for the life of the container.
inline const platform::Provider<std::shared_ptr<Settings>> settingsProvider{"settingsProvider", makeSettings};

} // namespace talvano
