#pragma once

#include "platform/async/completer.h"
#include "platform/state/state.h"
#include "talvano/models/token_control.h"
#include "talvano/state/webview/webview_state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvano {

// One embedded page: owns its browser controller, makes the browser once the page's
// credentials are known, and clears and reloads it around sign-out. UI thread only.
class WebViewStateNotifier : public platform::StateNotifier<WebviewState> {
public:
    explicit WebViewStateNotifier(platform::Ref& ref);
    ~WebViewStateNotifier() override;

    webpane::CefWebviewController& controller() const { return *state().controller; }
    const QString& url() const { return _url; }

    // Makes the browser on the page's address.
    virtual QCoro::Task<void> initialize();
    // Clears the page's storage and cookies, or loads it again; this page does neither.
    virtual QCoro::Task<void> refresh(bool clear);
    // Makes the browser when there is none, else refreshes it.
    QCoro::Task<void> initOrRefresh(bool clear);

    // "Instance of '" + class name + "'".
    virtual QString toString() const;

    // Whether the work that later token and settings changes wait for has ended.
    bool initCompleted() const { return _initCompleter.isCompleted(); }

protected:
    using TokenSelector = std::optional<QString> (*)(const TokenControl& tokens);

    // Follows one token of the session: a sign-out clears and blanks the page, a token
    // makes the browser or is handed to it.
    void listenToToken(TokenSelector select, const QString& name);
    // The storage and cookies are gone: blank the page, then load it again or, after a
    // sign-out, end the wait of the later listeners.
    void cookiesCleared();
    // Loads the page again after the blank page; nothing here.
    virtual QCoro::Task<void> reloadPage();
    // A debug line of the cookie handling; only the card prints them.
    virtual void traceCookies(const QString& line) const;

    QCoro::Task<void> clearStorageAndCookies();
    void setReady(bool ready);
    // Runs work nobody awaits; its failure reaches the window's log.
    void run(QCoro::Task<void> task, const QString& what);
    // A line for standard output only.
    static void print(const QString& line);
    // Page-supplied text kept on one line of the log.
    static QString oneLine(QString text);

    platform::Ref& _ref;
    QString _url;
    // Completed when made; open from a sign-out until its blank page has loaded.
    platform::Completer _initCompleter;
    // Tells coroutines resumed after this notifier's end to touch nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::vector<platform::Subscription> _subscriptions;

private:
    QCoro::Task<void> tokenChanged(std::optional<QString> previous, std::optional<QString> next);
    void signedOut();
    void blankPageLoaded();

    platform::Subscription _blankWait;
};

} // namespace talvano
