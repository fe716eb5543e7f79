#include "talvano/state/webview/webview_providers.h"

#include <stdexcept>

namespace talvano {

namespace {

std::set<WebviewId> firstIds(WebviewUrlType type) {
    if (type == WebviewUrlType::invite) {
        return {};
    }
    return {WebviewId{type}};
}

} // namespace

WebViewIdsNotifier::WebViewIdsNotifier(WebviewUrlType type) : StateNotifier(firstIds(type)) {}

std::optional<WebviewId> WebViewIdsNotifier::getFirst() const {
    if (state().empty()) {
        return std::nullopt;
    }
    return *state().begin();
}

const platform::NotifierProviderFamily<WebViewStateNotifier, WebviewId> webviewStateProvider{
    "webviewStateProvider", [](platform::Ref& ref, const WebviewId& id) -> std::unique_ptr<WebViewStateNotifier> {
        if (id.type == WebviewUrlType::invite) {
            throw std::invalid_argument("cannot create invite webview without initial url!");
        }
        return std::make_unique<WebViewStateNotifier>(ref);
    }};

const platform::NotifierProviderFamily<WebViewIdsNotifier, WebviewUrlType> webviewIdsProvider{
    "webviewIdsProvider",
    [](platform::Ref&, const WebviewUrlType& type) { return std::make_unique<WebViewIdsNotifier>(type); }};

const platform::StateProvider<bool> canOperatorCardBeShown{"canOperatorCardBeShown",
                                                           [](platform::Ref&) { return false; }};

} // namespace talvano
