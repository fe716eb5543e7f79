/*
 * Runs the operator card page from the domain settings, the session and a token, and publishes
 * whether the card is ready or why it cannot be shown. Settings supply the kind and the address;
 * kind 1 starts from them and signs in with a generated form page, while other kinds are started
 * by their token. Readiness comes from a page message for kind 1 and from a finished load
 * otherwise, and both end in cardReady. Failures and the sign-in deadline end in fail, which gives
 * way to a card that is already ready.
 */
#include "talvano/state/webview/web_view_card_state_notifier.h"

#include "platform/channels/missing_plugin_exception.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/token_notifier.h"
#include "talvano/state/user_provider.h"
#include "talvano/state/webview/webview_providers.h"
#include "talvano/utils/format_helpers.h"

#include <QUrl>

namespace talvano {

namespace {

// Joined between user name and password before hashing, so a change here changes each digest the
// form sends.
const QString realm = QStringLiteral(":ZozoZudizud:");

// The results stand inside double-quoted attributes, so a quote in a value must not end the
// attribute: a"b becomes a&quot;b.
QString attribute(const QString& value) {
    return value.toHtmlEscaped();
}

// Two layers can be empty: the provider may hold no value yet, or a value that has no settings in
// it.
bool carries(const DomainSettingsValue& value) {
    const auto* settings = value.valueOrNull();
    return settings && settings->has_value();
}

} // namespace

// The panel may exist before the script runs, so it is looked for once before observing. The
// observer disconnects before it reports, so later changes to the page do not send the message
// again.
const QString WebViewCardStateNotifier::readyScript =
    QStringLiteral("(function () {\n"
                   "  function ready() { window.postToTalvano('{\"internalEvent\":\"ready\"}'); }\n"
                   "  if (document.querySelector('.hero-panel')) { ready(); return; }\n"
                   "  var observer = new MutationObserver(function () {\n"
                   "    if (document.querySelector('.hero-panel')) { observer.disconnect(); ready(); }\n"
                   "  });\n"
                   "  observer.observe(document.body, { childList: true, subtree: true });\n"
                   "})();");

// The order matters: message and loading listeners stand before the settings and token listeners,
// whose immediate first calls can start the browser. Settings come before the token because making
// the browser uses the kind and address they store.
WebViewCardStateNotifier::WebViewCardStateNotifier(platform::Ref& ref) : WebViewStateNotifier(ref) {
    listenToMessages();
    _subscriptions.push_back(controller().titleChanged().listen([this](const QString& title) {
        _ref.logger().debug(QStringLiteral("webviewdbgr WebViewCardStateNotifier change title to ") +
                            oneLine(title));
    }));
    listenToLoading();
    listenToDomainSettings();
    listenToToken([](const TokenControl& tokens) { return tokens.zendraToken; },
                  QStringLiteral("the card's token"));
    listenToBrowserEvents();
    listenToSession();
}

QString WebViewCardStateNotifier::toString() const {
    return QStringLiteral("Instance of 'WebViewCardStateNotifier'");
}

void WebViewCardStateNotifier::listenToMessages() {
    _subscriptions.push_back(
        controller().webMessage().listen([this](const webpane::CefWebviewController::WebMessage& message) {
            if (const auto* error = std::get_if<std::exception_ptr>(&message)) {
                std::rethrow_exception(*error);
            }
            const auto& map = std::get<nlohmann::ordered_json>(message);
            _ref.logger().debug(QStringLiteral("webviewdbgr WebViewCardStateNotifier event ") +
                                oneLine(QString::fromStdString(map.dump())));
            // A message that is not an object, or lacks the key, finds nothing here. The type is
            // tested before the text is read because reading a number as a string would throw.
            const auto it = map.find("internalEvent");
            if (it != map.end() && it->is_string() && it->get<std::string>() == "ready") {
                _ref.notifier(canOperatorCardBeShown).setState(true);
                cardReady();
            }
        }));
}

void WebViewCardStateNotifier::listenToLoading() {
    _subscriptions.push_back(
        controller().loadingState().listen([this](const webpane::CefPageLoadingState& loading) {
            if (loading != webpane::CefPageLoadingState::navigationCompleted ||
                !_ref.read(userProvider).isOperator) {
                return;
            }
            // For kind 1 a finished load proves little, as the generated form page is itself a
            // load; the script waits for the card's panel instead. For other kinds the finished
            // load counts as ready.
            if (_s112Type == 1) {
                _ref.logger().debug(QStringLiteral(
                    "webviewdbgr WebViewCardStateNotifier navigationCompleted, executing script!"));
                run(controller().executeJavaScript(readyScript), QStringLiteral("the card's ready script"));
            } else {
                cardReady();
            }
        }));
}

// The values are taken out of the settings here because the coroutine may continue after the
// listener's references have ended. Clearing is asked for only when earlier settings are being
// replaced, so the first settings to arrive give clear = false.
void WebViewCardStateNotifier::listenToDomainSettings() {
    _ref.listen(
        domainSettingsProvider,
        [this, first = true](const DomainSettingsValue& previous, const DomainSettingsValue& next) mutable {
            // The first call has no earlier value.
            const bool clear = !first && carries(previous);
            first = false;
            const bool withSettings = next.hasData() && carries(next);
            run(domainSettingsChanged(clear, next.isLoading(), withSettings,
                                      withSettings ? (*next.valueOrNull())->s112Type : 0,
                                      withSettings ? (*next.valueOrNull())->s112Url : QString()),
                QStringLiteral("the card's listener of the domain settings"));
        },
        {.fireImmediately = true});
}

QCoro::Task<void> WebViewCardStateNotifier::domainSettingsChanged(bool clear, bool loading,
                                                                  bool carriesSettings, std::int64_t s112Type,
                                                                  QString s112Url) {
    // Held in the coroutine's own frame, since this object may be destroyed during the wait and
    // its members must not be read before the check.
    const std::shared_ptr<bool> alive = _alive;
    // After a sign-out this waits for the blank page, so new settings do not load a page in the
    // middle of the clearing.
    co_await _initCompleter.future();
    if (!*alive) {
        co_return;
    }
    // Settings being fetched again put an existing card back to not ready until it reports anew.
    if (loading && controller().value()) {
        setReady(false);
    }
    const auto session = _ref.read(authorizationDataProvider);
    // Leaving here keeps the kind and address stored earlier. The session is read after the wait,
    // so a sign-out in the meantime is seen.
    if (loading || !carriesSettings || !session || !session->isOperator || s112Url.isEmpty()) {
        co_return;
    }
    // A kind of 0 counts as 1, while 2 stays 2.
    _s112Type = s112Type != 0 ? s112Type : 1;
    _url = s112Url;
    // Kind 1 needs no token and starts here. Other kinds only store their values; the token
    // listener makes their browser.
    if (_s112Type == 1) {
        _ref.logger().debug(
            QStringLiteral("webviewdbgr WebViewCardStateNotifier got type 1, refreshing now"));
        co_await initOrRefresh(clear);
    }
}

void WebViewCardStateNotifier::listenToBrowserEvents() {
    _subscriptions.push_back(controller().browserEvent().listen([this](
                                                                    const webpane::CefWebviewEvent& event) {
        print(QStringLiteral("webviewdbgr WebViewCardStateNotifier browserEvent ") + webpane::toText(event));
        if (event == webpane::CefWebviewEvent::cookiesCleared) {
            cookiesCleared();
        }
    }));
}

// Records a reason for the panel and throws again, so that whoever runs the task still learns of
// the failure. The flag is tested first because the exception may arrive after this object has
// gone.
QCoro::Task<void> WebViewCardStateNotifier::initialize() {
    const std::shared_ptr<bool> alive = _alive;
    try {
        co_await createBrowser();
    } catch (const platform::MissingPluginException&) {
        if (*alive) {
            fail(OperatorCardFailure::noBrowserEngine);
        }
        throw;
    } catch (...) {
        if (*alive) {
            fail(OperatorCardFailure::notOpened);
        }
        throw;
    }
}

QCoro::Task<void> WebViewCardStateNotifier::createBrowser() {
    if (_s112Type == 1) {
        const auto gateway = initGateWayTo112();
        // Without a form page the browser is not made and no exception is thrown; the recorded
        // failure is the only result.
        if (!gateway) {
            fail(OperatorCardFailure::addressNotHttps);
            co_return;
        }
        // With true the second argument is the page's text; the call for the other kinds passes
        // false and an address.
        co_await controller().initialize(true, *gateway);
        co_return;
    }
    const auto token = _ref.read(tokenProvider).zendraToken;
    co_await controller().initialize(false, _url, QString(), token.value_or(QString()));
}

// The session is reduced to whether an operator is signed in, so the deadline follows that answer
// and not the other session data. The immediate first call covers an operator who is signed in
// already.
void WebViewCardStateNotifier::listenToSession() {
    _ref.listen(
        authorizationDataProvider,
        [](const std::shared_ptr<AuthorizationData>& session) {
            return static_cast<bool>(session) && session->isOperator;
        },
        [this](bool, bool operatorSignedIn) {
            // A failure or a running wait from the earlier session must not carry over into the
            // new one.
            _ref.notifier(operatorCardFailureProvider).setState(std::nullopt);
            _readyWait = {};
            if (operatorSignedIn && !state().isReady) {
                _readyWait = _ref.timers().oneShot(readyDeadline, [this] {
                    // Asked again when the time is up, as the card may have become ready since the
                    // timer was started.
                    if (!state().isReady) {
                        _ref.logger().warning(
                            QStringLiteral("the operator card did not report ready in time"));
                        fail(OperatorCardFailure::notReady);
                    }
                });
            }
        },
        {.fireImmediately = true});
}

// Also serves a card that is late: if it reports after 12 seconds, the notReady set at 10 seconds
// is removed and the card becomes ready.
void WebViewCardStateNotifier::cardReady() {
    _readyWait = {};
    _ref.notifier(operatorCardFailureProvider).setState(std::nullopt);
    setReady(true);
}

void WebViewCardStateNotifier::fail(OperatorCardFailure failure) {
    if (state().isReady) {
        return;
    }
    // Ends the deadline as well, so that notReady does not later replace the more exact reason.
    _readyWait = {};
    _ref.notifier(operatorCardFailureProvider).setState(failure);
}

// With clear set nothing is loaded here: the cookiesCleared event leads through the blank page to
// reloadPage. Without it the page is loaded at once, except for kind 0, where no settings have
// been stored.
QCoro::Task<void> WebViewCardStateNotifier::refresh(bool clear) {
    if (clear) {
        _ref.logger().debug(
            QStringLiteral("webviewdbgr WebViewCardStateNotifier refreshing clearing cookies"));
        co_await clearStorageAndCookies();
        co_return;
    }
    _ref.logger().debug(QStringLiteral("webviewdbgr WebViewCardStateNotifier refreshing WITH reloading"));
    if (_s112Type == 1) {
        co_await loadGatewayPage();
    } else if (_s112Type == 2) {
        co_await controller().loadUrl(_url);
    }
}

// Runs after the cookies are gone, so kind 1 has to post its sign-in form again instead of just
// opening the address.
QCoro::Task<void> WebViewCardStateNotifier::reloadPage() {
    if (_s112Type == 1) {
        co_await loadGatewayPage();
    } else {
        co_await controller().loadUrl(_url);
    }
}

QCoro::Task<void> WebViewCardStateNotifier::loadGatewayPage() {
    // When the address is refused the current page stays as it is, and initGateWayTo112 has logged
    // the reason.
    if (const auto gateway = initGateWayTo112()) {
        co_await controller().loadHTML(*gateway);
    }
}

void WebViewCardStateNotifier::traceCookies(const QString& line) const {
    print(line);
}

std::optional<QString> WebViewCardStateNotifier::initGateWayTo112() const {
    // The address is checked before any credential is read, so a refused one yields no digest at
    // all.
    const QUrl action(_url);
    if (!action.isValid() || action.scheme() != QLatin1String("https") || action.host().isEmpty()) {
        _ref.logger().warning(
            QStringLiteral("the operator card's address is not an https address: no sign-in form is sent"));
        return std::nullopt;
    }
    const AppUser user = _ref.read(userProvider);
    const auto session = _ref.read(authorizationDataProvider);
    // A missing session or password gives an empty string, and the digest is still computed from
    // the name and the realm.
    const QString password = session ? session->password.value_or(QString()) : QString();
    const QString digest = generateMd5(user.userName + realm + password);
    const QString domainName = _ref.read(domainProvider).domainName;
    // The page submits its form as soon as it has loaded. All four values go into one arg call,
    // which fills the places in a single pass; chained calls would also replace a "%2" occurring
    // inside an earlier value.
    return QStringLiteral("<!DOCTYPE html>\n"
                          "<html lang=\"en-US\">\n"
                          "<head>\n"
                          "<meta charset=\"UTF-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<script>window.addEventListener('load', function () { "
                          "document.getElementById('s112').submit(); });</script>\n"
                          "</head>\n"
                          "<body>\n"
                          "<form id=\"s112\" method=\"post\" action=\"%1\">\n"
                          "<input type=\"hidden\" id=\"UserLogin\" name=\"UserLogin\" value=\"%2\">\n"
                          "<input type=\"hidden\" id=\"password\" name=\"password\" value=\"%3\">\n"
                          "<input type=\"hidden\" id=\"UserDomain\" name=\"UserDomain\" value=\"%4\">\n"
                          "</form>\n"
                          "</body>\n"
                          "</html>\n")
        .arg(attribute(_url), attribute(user.userName), attribute(digest), attribute(domainName));
}

} // namespace talvano
