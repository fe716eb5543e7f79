/*
 * Keeps the personal-account page in step with the user's PBX token. The constructor reads the
 * address, then subscribes to page messages, browser events and the token. A new token event
 * clears the page's storage and cookies, and the base class then blanks the page and calls
 * reloadPage to open the address again.
 */
#include "talvano/state/webview/web_view_account_state_notifier.h"

#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/token_notifier.h"
#include "talvano/state/webview/webview_message_dispatcher.h"

namespace talvano {

WebViewAccountStateNotifier::WebViewAccountStateNotifier(platform::Ref& ref) : WebViewStateNotifier(ref) {
    // Must be set before the token listener below, whose immediate first call may already make the
    // browser on this address.
    _url = _ref.read(settingsProvider)->accountUrl();
    _subscriptions.push_back(
        controller().webMessage().listen([this](const webpane::CefWebviewController::WebMessage& message) {
            // The stream carries either a failure or a JSON message; a failure is thrown on so
            // that it is not dispatched as a message.
            if (const auto* error = std::get_if<std::exception_ptr>(&message)) {
                std::rethrow_exception(*error);
            }
            dispatchWebviewMessage(_ref, std::get<nlohmann::ordered_json>(message));
        }));
    _subscriptions.push_back(
        controller().browserEvent().listen([this](const webpane::CefWebviewEvent& event) {
            if (event == webpane::CefWebviewEvent::cookiesCleared) {
                cookiesCleared();
            } else if (event == webpane::CefWebviewEvent::tokenUpdated) {
                run(initOrRefresh(true), QStringLiteral("the account page after its token changed"));
            }
        }));
    listenToToken([](const TokenControl& tokens) { return tokens.vatsApiToken; },
                  QStringLiteral("the account page's token"));
}

QString WebViewAccountStateNotifier::toString() const {
    return QStringLiteral("Instance of 'WebViewAccountStateNotifier'");
}

QCoro::Task<void> WebViewAccountStateNotifier::initialize() {
    const auto token = _ref.read(tokenProvider).vatsApiToken;
    co_await controller().initialize(false, _url, token.value_or(QString()));
}

// The argument is ignored: even a refresh without clearing empties the storage, and reloadPage
// loads the page later.
QCoro::Task<void> WebViewAccountStateNotifier::refresh(bool) {
    co_await clearStorageAndCookies();
}

QCoro::Task<void> WebViewAccountStateNotifier::reloadPage() {
    co_await controller().loadUrl(_url);
}

} // namespace talvano
