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

} // namespace talvano
