#pragma once

#include "platform/state/state.h"
#include "talvano/state/webview/operator_card_failure.h"
#include "talvano/state/webview/web_view_state_notifier.h"
#include "talvano/state/webview/webview_id.h"
#include "talvano/state/webview/webview_url_type.h"

#include <optional>
#include <set>

namespace talvano {

// The ids of the pages of one kind.
class WebViewIdsNotifier : public platform::StateNotifier<std::set<WebviewId>> {
public:
    explicit WebViewIdsNotifier(WebviewUrlType type);
    std::optional<WebviewId> getFirst() const;
};

// The page of an id, made on first read; the invitation kind fails.
extern const platform::NotifierProviderFamily<WebViewStateNotifier, WebviewId> webviewStateProvider;
extern const platform::NotifierProviderFamily<WebViewIdsNotifier, WebviewUrlType> webviewIdsProvider;
// Whether the operator card may be shown: follows the authorisation data and the
// authentication service's token; the card's ready handshake sets it.
extern const platform::StateProvider<bool> canOperatorCardBeShown;
// Why the operator card cannot be shown, set by the card page; none while it loads or once
// it is ready.
extern const platform::StateProvider<std::optional<OperatorCardFailure>> operatorCardFailureProvider;

} // namespace talvano
