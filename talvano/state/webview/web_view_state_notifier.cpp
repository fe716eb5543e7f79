/*
 * Holds the life of an embedded page: the browser is made when a token arrives, gets later tokens,
 * and is cleared at sign-out. Clearing runs in steps across events: storage and cookies are
 * removed, a derived class reports cookiesCleared, about:blank is loaded, and then the page is
 * either reloaded or left blank. The completer _initCompleter decides which, and it also holds
 * back token and settings changes until a sign-out has finished. Coroutines copy _alive before
 * waiting and test it before touching the object again.
 */
#include "talvano/state/webview/web_view_state_notifier.h"

#include "parlokit/providers/video_providers.h"
#include "platform/async/spawn.h"
#include "talvano/state/token_notifier.h"

#include <cstdio>

namespace talvano {

namespace {

WebviewState firstState(platform::Ref& ref) {
    WebviewState state;
    // Shared, so the state copies made for each update keep pointing to the same controller.
    state.controller = std::make_shared<webpane::CefWebviewController>(
        *ref.read(parlokit::pluginRegistrarProvider), ref.logger());
    return state;
}

} // namespace

WebViewStateNotifier::WebViewStateNotifier(platform::Ref& ref) : StateNotifier(firstState(ref)), _ref(ref) {
    // Nothing is being cleared yet, so the first token or settings change must not wait.
    _initCompleter.complete();
    _subscriptions.push_back(
        controller().browserState().listen([this](const webpane::CefWebviewStatus& status) {
            // The state is replaced as a whole: a changed copy is set, and the other fields keep
            // their values.
            auto next = state();
            next.webviewStatus = status;
            setState(std::move(next));
        }));
    _subscriptions.push_back(controller().titleChanged().listen([this](const QString& title) {
        auto next = state();
        next.currentTitle = title;
        setState(std::move(next));
    }));
}

WebViewStateNotifier::~WebViewStateNotifier() {
    *_alive = false;
    // A listener still waiting for the blank page after a sign-out would stay suspended for
    // good and keep its frame; it resumes later, sees this object gone and ends.
    _initCompleter.complete();
}

QCoro::Task<void> WebViewStateNotifier::initialize() {
    co_await controller().initialize(false, _url);
}

QCoro::Task<void> WebViewStateNotifier::refresh(bool) {
    co_return;
}

QCoro::Task<void> WebViewStateNotifier::initOrRefresh(bool clear) {
    print(QStringLiteral("webviewdbgrinitOrRefresh ") + toString());
    if (!controller().value()) {
        co_await initialize();
    } else {
        co_await refresh(clear);
    }
}

QString WebViewStateNotifier::toString() const {
    return QStringLiteral("Instance of 'WebViewStateNotifier'");
}

// The selector picks the one token this page follows. The first call comes at once, so a token
// that exists already makes the browser without waiting for a change.
void WebViewStateNotifier::listenToToken(TokenSelector select, const QString& name) {
    _ref.listen(
        tokenProvider, [select](const TokenControl& tokens) { return select(tokens); },
        [this, name, first = true](const std::optional<QString>& previous,
                                   const std::optional<QString>& next) mutable {
            // The first call has no earlier token.
            const std::optional<QString> before = first ? std::nullopt : previous;
            first = false;
            run(tokenChanged(before, next), QStringLiteral("listener of ") + name);
        },
        {.fireImmediately = true});
}

// From none to "a" without a browser makes one; from "a" to "b" with a browser hands over "b";
// from "a" to none signs out; from none to none does nothing.
QCoro::Task<void> WebViewStateNotifier::tokenChanged(std::optional<QString> previous,
                                                     std::optional<QString> next) {
    const std::shared_ptr<bool> alive = _alive;
    // A new sign-in that comes during a sign-out waits here, so its page is not wiped by the
    // clearing still under way.
    co_await _initCompleter.future();
    if (!*alive) {
        co_return;
    }
    if (!next) {
        if (previous) {
            signedOut();
        }
        co_return;
    }
    if (controller().value()) {
        co_await controller().setToken(*next);
    } else {
        co_await initOrRefresh(true);
    }
}

void WebViewStateNotifier::signedOut() {
    if (!controller().value()) {
        // Nothing to clear, and no blank page will end the wait of the next listeners.
        _ref.logger().debug(toString() + QStringLiteral(": signed out before the browser was made"));
        return;
    }
    // Opened before the clearing starts, so changes arriving from now on wait, and blankPageLoaded
    // can tell a sign-out from a plain refresh.
    _initCompleter = platform::Completer();
    run(initOrRefresh(true), QStringLiteral("clearing at sign-out"));
}

void WebViewStateNotifier::cookiesCleared() {
    traceCookies(QStringLiteral("webviewdbgr WebViewCardStateNotifier awaiting for about:blank"));
    // Subscribed before the blank page is requested, so that its completion cannot be missed.
    _blankWait = controller().loadingState().listen([this](const webpane::CefPageLoadingState& loading) {
        if (loading == webpane::CefPageLoadingState::navigationCompleted) {
            // Only the first completed load counts; without this, the reload that follows would be
            // taken for another blank page.
            _blankWait.cancel();
            blankPageLoaded();
        }
    });
    run(controller().loadUrl(QStringLiteral("about:blank")), QStringLiteral("blank page"));
}

void WebViewStateNotifier::blankPageLoaded() {
    // Completed means a plain refresh, so the page comes back. Open means a sign-out: the page
    // stays blank and completing lets the waiting listeners go on.
    if (_initCompleter.isCompleted()) {
        traceCookies(QStringLiteral(
            "webviewdbgr WebViewCardStateNotifier nav completed to about:blank, reloading pages"));
        run(reloadPage(), QStringLiteral("reloading the page"));
    } else {
        traceCookies(QStringLiteral("webviewdbgr WebViewCardStateNotifier nav completed to about:blank, "
                                    "completing LOUGOUT WITH REFRESH"));
        _initCompleter.complete();
    }
}

QCoro::Task<void> WebViewStateNotifier::reloadPage() {
    co_return;
}

void WebViewStateNotifier::traceCookies(const QString&) const {}

// The scripts act on the storage of the page that is loaded, so they must run before about:blank
// replaces it. The cookies go last, since their event starts that replacement. The flag is tested
// after each script because the object may end while one runs.
QCoro::Task<void> WebViewStateNotifier::clearStorageAndCookies() {
    const std::shared_ptr<bool> alive = _alive;
    co_await controller().executeJavaScript(QStringLiteral("sessionStorage.clear()"));
    if (!*alive) {
        co_return;
    }
    co_await controller().executeJavaScript(QStringLiteral("localStorage.clear()"));
    if (!*alive) {
        co_return;
    }
    co_await controller().clearAllCookies();
}

void WebViewStateNotifier::setReady(bool ready) {
    auto next = state();
    next.isReady = ready;
    setState(std::move(next));
}

void WebViewStateNotifier::run(QCoro::Task<void> task, const QString& what) {
    platform::spawn(std::move(task), _ref.logger(), what);
}

void WebViewStateNotifier::print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fputs(bytes.constData(), stdout);
    // Flushed so that the line shows at once even when standard output is buffered.
    std::fflush(stdout);
}

QString WebViewStateNotifier::oneLine(QString text) {
    // Each character is replaced on its own, so a carriage return with a line feed becomes two
    // spaces.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace talvano
