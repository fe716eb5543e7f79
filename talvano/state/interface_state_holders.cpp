#include "talvano/state/interface_state_holders.h"

#include "talvano/state/settings_providers.h"

namespace talvano {

std::optional<QString> initialLangCode(platform::Ref& ref) {
    if (ref.read(settingsBoxProvider) == nullptr) {
        return std::nullopt;
    }
    return ref.read(settingsProvider)->lang();
}

} // namespace talvano
