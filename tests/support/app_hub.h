#pragma once

// A window hub whose windows are application instances started with the given hooks, as the
// host starts them; each instance is recorded by its window id.

#include "platform/windows/window_hub.h"
#include "talvano/main/app_hooks.h"
#include "talvano/main/app_instance.h"

#include <map>
#include <memory>

namespace testsupport {

inline std::unique_ptr<platform::WindowHub>
appHub(std::shared_ptr<const talvano::AppHooks> hooks,
       std::map<platform::WindowId, talvano::AppInstance*>& instances) {
    return std::make_unique<platform::WindowHub>(
        [&instances, hooks](platform::WindowHub& h, platform::WindowId id, QStringList arguments) {
            auto instance = talvano::AppInstance::start(h, id, std::move(arguments), hooks);
            instances[id] = static_cast<talvano::AppInstance*>(instance.get());
            return instance;
        });
}

// The same for tests of the main window alone: `instance` is the one started last.
inline std::unique_ptr<platform::WindowHub> appHub(std::shared_ptr<const talvano::AppHooks> hooks,
                                                   talvano::AppInstance*& instance) {
    return std::make_unique<platform::WindowHub>(
        [&instance, hooks](platform::WindowHub& h, platform::WindowId id, QStringList arguments) {
            auto made = talvano::AppInstance::start(h, id, std::move(arguments), hooks);
            instance = static_cast<talvano::AppInstance*>(made.get());
            return made;
        });
}

} // namespace testsupport
