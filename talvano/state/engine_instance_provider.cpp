/*
 * Gives a null pointer unless overridden, so readers must test it before use.
 */
#include "talvano/state/engine_instance_provider.h"

namespace talvano {

const platform::Provider<std::shared_ptr<EngineInstance>> engineInstanceProvider{
    "engineInstanceProvider", [](platform::Ref&) { return std::shared_ptr<EngineInstance>(); }};

} // namespace talvano
