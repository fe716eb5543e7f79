/*
 * Ties each kind of embedded page to its notifier and keeps the sets of page ids per kind. It also
 * publishes what the card notifier writes: whether the card can be shown, and the reason when it
 * cannot. The card's visibility starts from the session and the token, and the failure starts
 * empty.
 */
#include "talvano/state/webview/webview_providers.h"

#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/token_notifier.h"
#include "talvano/state/webview/web_view_account_state_notifier.h"
#include "talvano/state/webview/web_view_card_state_notifier.h"

#include <stdexcept>

namespace talvano {

namespace {

// An invite page needs an address before it can exist, so its set starts empty; other kinds start
// with their single id.
std::set<WebviewId> firstIds(WebviewUrlType type) {
    if (type == WebviewUrlType::invite) {
        return {};
    }
    return {WebviewId{type}};
}

} // namespace

WebViewIdsNotifier::WebViewIdsNotifier(WebviewUrlType type) : StateNotifier(firstIds(type)) {}

// The set is ordered, so this is its smallest id; an empty set, as for invite at the start, gives
// none.
std::optional<WebviewId> WebViewIdsNotifier::getFirst() const {
    if (state().empty()) {
        return std::nullopt;
    }
    return *state().begin();
}

const platform::NotifierProviderFamily<WebViewStateNotifier, WebviewId> webviewStateProvider{
    "webviewStateProvider",
    [](platform::Ref& ref, const WebviewId& id) -> std::unique_ptr<WebViewStateNotifier> {
        // An id alone carries no address, so an invite page cannot be built from it and the
        // request throws.
        if (id.type == WebviewUrlType::invite) {
            throw std::invalid_argument("cannot create invite webview without initial url!");
        }
        if (id.type == WebviewUrlType::operatorCard) {
            return std::make_unique<WebViewCardStateNotifier>(ref);
        }
        // Whatever is neither invite nor operatorCard gets the account page, and a newly added
        // kind would too unless it is handled above.
        return std::make_unique<WebViewAccountStateNotifier>(ref);
    }};

const platform::NotifierProviderFamily<WebViewIdsNotifier, WebviewUrlType> webviewIdsProvider{
    "webviewIdsProvider",
    [](platform::Ref&, const WebviewUrlType& type) { return std::make_unique<WebViewIdsNotifier>(type); }};

namespace {

// Changes only when the authentication service's token comes or goes, not with the
// PBX tokens beside it.
const platform::Provider<bool> hasZendraToken{
    "hasZendraToken", [](platform::Ref& ref) { return ref.watch(tokenProvider).zendraToken.has_value(); }};

} // namespace

const platform::StateProvider<bool> canOperatorCardBeShown{"canOperatorCardBeShown", [](platform::Ref& ref) {
                                                               // Both a session and the token are needed; without a
                                                               // session the answer is false whatever the token.
                                                               if (!ref.watch(authorizationDataProvider)) {
                                                                   return false;
                                                               }
                                                               return ref.watch(hasZendraToken);
                                                           }};

// An empty value means that no failure is known, not that the card is ready.
const platform::StateProvider<std::optional<OperatorCardFailure>> operatorCardFailureProvider{
    "operatorCardFailureProvider", [](platform::Ref&) { return std::optional<OperatorCardFailure>(); }};

} // namespace talvano
