/*
 * Renders a page's kind and state as text for display in messages, with a missing controller or
 * title written as null.
 */
#include "talvano/state/webview/webview_state.h"

#include "talvano/state/webview/webview_url_type.h"

namespace talvano {

QString toText(WebviewUrlType type) {
    switch (type) {
    case WebviewUrlType::operatorCard:
        return QStringLiteral("WebviewUrlType.operatorCard");
    case WebviewUrlType::account:
        return QStringLiteral("WebviewUrlType.account");
    case WebviewUrlType::invite:
        break;
    }
    // The invite case breaks out of the switch to land here, so a value outside the enum gets this
    // text too.
    return QStringLiteral("WebviewUrlType.invite");
}

QString WebviewState::toString() const {
    // The controller shows only as present or absent, so two states with different controllers can
    // give the same text.
    return QStringLiteral("WebviewState(currentZoom: %1, controller: %2, isReady: %3, currentTitle: %4, "
                          "webviewStatus: %5)")
        .arg(currentZoom)
        .arg(controller ? QStringLiteral("Instance of 'CefWebviewController'") : QStringLiteral("null"))
        .arg(isReady ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(currentTitle.value_or(QStringLiteral("null")))
        .arg(webpane::toText(webviewStatus));
}

} // namespace talvano
