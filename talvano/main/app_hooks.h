#pragma once

// What the shell of every window is given from outside: by the host (plug-ins), by
// the screens (root view, sub-window pages) and by tests (folders, key source, exit).

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/log/logger.h"
#include "platform/state/state.h"
#include "platform/store/store_key_provider.h"
#include "platform/windows/window_hub.h"
#include "talvano/models/app_data.h"
#include "talvano/models/engine_instance.h"
#include "talvano/models/window_type.h"
#include "talvano/state/desktop_services.h"

#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace platform {
class PluginRegistrar;
}

namespace talvano {

// What a root view is built from: the instance's container (its overrides already
// in), its context and its window; `page` is the sub-window's page (null in the main
// window, whose root view builds the router).
struct RootViewContext {
    platform::ProviderContainer& container;
    std::shared_ptr<EngineInstance> engineInstance;
    platform::WindowLink link;
    QWidget* window;
    QWidget* page;
};

// Makes the instance's root view as a child of context.window (which lays it out).
using RootViewFactory = std::function<QWidget*(const RootViewContext& context)>;

// What a sub-window prepares before its container exists: the overrides its state
// needs (the chat window's preloaded chat state) and its page.
struct PreparedPage {
    std::vector<platform::Override> overrides;
    std::function<QWidget*(platform::ProviderContainer& container, QWidget* parent)> makePage;
};

// Per sub-window type: reads the start request's "arg" (throwing when it is not this
// type's state), asks the main window through `link` for what the page needs, and
// gives the page. The instance's log is already running.
using SubWindowPreparer = std::function<QCoro::Task<PreparedPage>(
    platform::Json arg, platform::WindowLink link, platform::Logger& log)>;

struct AppHooks {
    // The host's plug-ins, registered once with the main instance's registrar.
    std::function<void(platform::PluginRegistrar& registrar)> registerPlugins;
    // The root view of every window; a plain placeholder when unset.
    RootViewFactory rootView;
    // The chat and file-transfer pages; a window type without one shows a placeholder page.
    std::map<WindowType, SubWindowPreparer> subWindows;
    // The platform's application-support folder; when empty, the user's data folder
    // for this application.
    QString applicationSupport;
    // One more certificate authority the PBX clients trust besides the system's (the
    // demo PBX's); none when unset.
    std::optional<QSslCertificate> pbxCaCertificate;
    // The PBX API host ("host" or "host:port") written into the main window's settings at
    // start; the stored setting is left as it is when unset.
    std::optional<QString> pbxHost;
    // The package version text, also the key marked in "settings".
    QString version;
    // Source of the key of "auth_data"; when unset, the desktop keyring with a key
    // file below the application-support folder (outside the store) as fallback.
    std::function<std::unique_ptr<platform::StoreKeyProvider>(const AppData& folders, platform::Logger& log)>
        storeKeys;
    // The desktop's browser, file browser and folder picker; the system's when unset.
    std::optional<DesktopServices> desktop;
    // Whether the desktop shows tray icons; Qt's answer when unset.
    std::function<bool()> systemTrayAvailable;
    // Ends the process for a start-up that cannot go on; when unset, leaves the event
    // loop with this status.
    std::function<void(int status)> exit;
};

} // namespace talvano
