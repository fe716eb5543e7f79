#pragma once

#include "platform/state/state.h"
#include "talvano/icons/icon_storage.h"
#include "talvano/styles/design_storage.h"

#include <memory>

namespace talvano {

// The window's installed design sets. By default the container owns them; a shell that
// keeps them in its instance context overrides these with its own objects.
extern const platform::Provider<std::shared_ptr<IconStorage>> iconStorageProvider;

extern const platform::Provider<std::shared_ptr<DesignStorage>> designStorageProvider;

// The storages, with the current design installed first when no theme build has run yet
// (a view made before the window's theme, as in tests and offscreen renders).
std::shared_ptr<IconStorage> installedIcons(platform::ProviderContainer& container);
std::shared_ptr<DesignStorage> installedDesign(platform::ProviderContainer& container);

} // namespace talvano

PLATFORM_STATE_EXTERN(std::shared_ptr<talvano::IconStorage>);
PLATFORM_STATE_EXTERN(std::shared_ptr<talvano::DesignStorage>);
