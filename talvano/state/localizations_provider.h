#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "talvano/l10n/talvano_localizations.h"

#include <memory>

namespace talvano {

// The window's texts. The root view loads the window's language into it on every build;
// whoever keeps a reference sees the new language after a change.
inline const platform::Provider<std::shared_ptr<TalvanoLocalizations>> localizationsProvider{
    "localizationsProvider", [](platform::Ref&) { return std::make_shared<TalvanoLocalizations>(); }};

} // namespace talvano

// Compiled in talvano_state: the provider holds only the pointer.
PLATFORM_STATE_EXTERN(std::shared_ptr<talvano::TalvanoLocalizations>);
