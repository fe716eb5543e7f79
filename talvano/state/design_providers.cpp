/*
 * Creates the icon and design storages and installs the design on first demand. The two functions
 * at the end work on the shared object the provider hands out, so a design set there is seen by
 * its other holders, and one already installed is left as it is.
 */
#include "talvano/state/design_providers.h"

namespace talvano {

const platform::Provider<std::shared_ptr<IconStorage>> iconStorageProvider{
    "iconStorageProvider", [](platform::Ref&) { return std::make_shared<IconStorage>(); }};

const platform::Provider<std::shared_ptr<DesignStorage>> designStorageProvider{
    "designStorageProvider", [](platform::Ref&) { return std::make_shared<DesignStorage>(); }};

std::shared_ptr<IconStorage> installedIcons(platform::ProviderContainer& container) {
    auto icons = container.read(iconStorageProvider);
    if (!icons->isInstalled()) {
        icons->setDesign();
    }
    return icons;
}

std::shared_ptr<DesignStorage> installedDesign(platform::ProviderContainer& container) {
    auto design = container.read(designStorageProvider);
    if (!design->isInstalled()) {
        design->setDesign();
    }
    return design;
}

} // namespace talvano
