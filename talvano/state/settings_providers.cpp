/*
 * Defines the providers behind Settings; both box providers give nullptr unless overridden, and
 * without the settings box makeSettings throws std::logic_error.
 */
#include "talvano/state/settings_providers.h"

namespace talvano {

const platform::Provider<platform::Box*> settingsBoxProvider{
    "settingsBoxProvider", [](platform::Ref&) -> platform::Box* { return nullptr; }};

const platform::Provider<platform::Box*> settingsSecretsBoxProvider{
    "settingsSecretsBoxProvider", [](platform::Ref&) -> platform::Box* { return nullptr; }};

const platform::Provider<std::shared_ptr<Settings>> settingsProvider{"settingsProvider", makeSettings};

} // namespace talvano
