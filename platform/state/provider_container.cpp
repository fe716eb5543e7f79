#include "platform/state/provider_container.h"

namespace platform {

ProviderContainer::ProviderContainer(Logger& logger, TimerFactory& timers,
                                     const std::vector<Override>& overrides)
    : _core(std::make_shared<detail::ProviderCore>(logger, timers)) {
    for (const Override& override : overrides) {
        override.installInto(*_core);
    }
}

ProviderContainer::~ProviderContainer() {
    // While the core is still owned, so disposal callbacks can reach the log.
    _core->teardown();
}

} // namespace platform
