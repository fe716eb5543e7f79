#pragma once

#include "webpane/src/enums/cef_webview_status.h"
#include "webpane/src/webview/cef_webview_controller.h"

#include <QString>

#include <memory>
#include <optional>

namespace talvano {

// One embedded page as the application sees it.
struct WebviewState {
    double currentZoom = 0;
    // Compared by identity.
    std::shared_ptr<webpane::CefWebviewController> controller;
    bool isReady = false;
    std::optional<QString> currentTitle;
    webpane::CefWebviewStatus webviewStatus = webpane::CefWebviewStatus::loading;

    bool operator==(const WebviewState& other) const = default;
    QString toString() const;
};

} // namespace talvano
