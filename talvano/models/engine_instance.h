#pragma once

#include "platform/json/json.h"
#include "platform/windows/window_hub.h"
#include "talvano/models/app_data.h"
#include "talvano/models/authorization_data.h"
#include "talvano/models/device_info.h"
#include "talvano/models/window_config.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvano {

// The screen the main window opened on.
struct ScreenInfo {
    QRectF frame; // logical pixels
    double scaleFactor = 1.0;

    bool operator==(const ScreenInfo&) const = default;
};

struct PackageInfo {
    QString version;

    bool operator==(const PackageInfo&) const = default;
};

// The context of one application instance (one per window), set once at start-up.
// A sub-window gets a copy of its opener's context as JSON in its start request.
struct EngineInstance {
    // Unset until the instance adopts its own (a context read from JSON has none).
    std::optional<WindowConfig> windowConfig;
    DeviceInfo deviceInfo;
    AppData appStorage;
    QString configFile;
    double minWindowHeight = 800.0;
    std::optional<ScreenInfo> screen;       // main window only
    std::optional<PackageInfo> packageInfo; // main window only
    // The session the instance started with; the main window keeps it pointing at
    // the current session so a sub-window opened later gets the current tokens.
    std::shared_ptr<AuthorizationData> authData;

    // configFile := appData joined with "config.yaml", minWindowHeight := 800.
    static EngineInstance init(AppData appStorage, DeviceInfo deviceInfo, WindowConfig windowConfig);

    // Keys "parentWindowConfig", "deviceInfo", "appStorage", "configFile",
    // "minWindowHeight", "authData" (the session with its tokens, never the password).
    platform::Json toJson() const;
    // Throws platform::JsonDecodeError when "appStorage", "deviceInfo" or
    // "minWindowHeight" is missing or any value has the wrong kind.
    static EngineInstance fromJson(const platform::Json& json);

    // Opens a chat or file-transfer window that shows `arg`, handing it a start
    // request with a copy of `parent` (the session included) in memory. The window
    // is not placed or shown yet: the caller does that through its controller.
    // Throws std::invalid_argument("wrong window type") for any other type.
    // Defined in new_engine_request.h.
    template <class Arg>
    static WindowController createNewInstance(platform::WindowHub& hub,
                                              std::shared_ptr<const EngineInstance> parent,
                                              WindowType windowType, Arg arg,
                                              const std::function<platform::Json(const Arg&)>& writeArg);
};

} // namespace talvano
