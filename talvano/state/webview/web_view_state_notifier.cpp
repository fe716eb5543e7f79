#include "talvano/state/webview/web_view_state_notifier.h"

#include "parlokit/providers/video_providers.h"

namespace talvano {

namespace {

WebviewState firstState(platform::Ref& ref) {
    WebviewState state;
    state.controller =
        std::make_shared<webpane::CefWebviewController>(*ref.read(parlokit::pluginRegistrarProvider), ref.logger());
    return state;
}

} // namespace

WebViewStateNotifier::WebViewStateNotifier(platform::Ref& ref) : StateNotifier(firstState(ref)), _ref(ref) {}

WebViewStateNotifier::~WebViewStateNotifier() = default;

} // namespace talvano
