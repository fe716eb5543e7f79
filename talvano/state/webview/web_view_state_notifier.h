#pragma once

#include "platform/state/state.h"
#include "talvano/state/webview/webview_state.h"

#include <QString>

namespace talvano {

// One embedded page: owns its browser controller, makes the browser once the page's
// credentials are known, and clears and reloads it around sign-out. UI thread only.
class WebViewStateNotifier : public platform::StateNotifier<WebviewState> {
public:
    explicit WebViewStateNotifier(platform::Ref& ref);
    ~WebViewStateNotifier() override;

    webpane::CefWebviewController& controller() const { return *state().controller; }
    const QString& url() const { return _url; }

protected:
    platform::Ref& _ref;
    QString _url;
};

} // namespace talvano
