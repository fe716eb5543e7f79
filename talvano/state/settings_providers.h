#pragma once

#include "platform/state/state.h"
#include "platform/store/box.h"
#include "talvano/state/settings.h"

#include <memory>

namespace talvano {

// The open box "settings". Only the main window has it: its shell overrides this with
// the box its store opened; elsewhere it is nullptr and settingsProvider fails.
extern const platform::Provider<platform::Box*> settingsBoxProvider;

// An encrypted box for the settings that are secrets (the broker password). Optional.
extern const platform::Provider<platform::Box*> settingsSecretsBoxProvider;

std::shared_ptr<Settings> makeSettings(platform::Ref& ref);

// The window's Settings, made on first read and kept for the life of the container.
extern const platform::Provider<std::shared_ptr<Settings>> settingsProvider;

} // namespace talvano

PLATFORM_STATE_EXTERN(std::shared_ptr<talvano::Settings>);
