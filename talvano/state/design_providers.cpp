#include "talvano/state/design_providers.h"

namespace talvano {

const platform::Provider<std::shared_ptr<IconStorage>> iconStorageProvider{
    "iconStorageProvider", [](platform::Ref&) { return std::make_shared<IconStorage>(); }};

const platform::Provider<std::shared_ptr<DesignStorage>> designStorageProvider{
    "designStorageProvider", [](platform::Ref&) { return std::make_shared<DesignStorage>(); }};

} // namespace talvano
