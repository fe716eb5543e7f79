/*
 * Supplies an empty string and depends on no other provider, so no other provider's change
 * rebuilds it.
 */
#include "talvano/state/device_info_provider.h"

namespace talvano {

const platform::Provider<QString> deviceInfoProvider{"deviceInfoProvider",
                                                     [](platform::Ref&) { return QString(); }};

} // namespace talvano
