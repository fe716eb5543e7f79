#pragma once

#include "platform/async/completer.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/method_channel.h"
#include "platform/json/json_instances.h"
#include "platform/log/logger.h"
#include "platform/state/broadcast.h"
#include "platform/state/listener_list.h"
#include "webpane/src/cursor/system_mouse_cursor.h"
#include "webpane/src/enums/cef_page_loading_state.h"
#include "webpane/src/enums/cef_webview_event.h"
#include "webpane/src/enums/cef_webview_status.h"
#include "webpane/src/webview/cef_rect.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace platform {
class PluginRegistrar;
}

namespace webpane {

// The application's handle on one browser of the browser host: creates it over the
// "webpane" channel, sends it commands on its own channel and turns its event stream
// into typed streams. Its value says that the browser exists and has reported ready.
// UI thread only; the registrar and the logger must outlive it.
class CefWebviewController {
public:
    // A page message: the decoded JSON object, or the error of a text that is none.
    using WebMessage = std::variant<nlohmann::ordered_json, std::exception_ptr>;

    CefWebviewController(const platform::PluginRegistrar& registrar, platform::Logger& log);
    ~CefWebviewController();
    CefWebviewController(const CefWebviewController&) = delete;
    CefWebviewController& operator=(const CefWebviewController&) = delete;

    bool value() const { return _value; }
    // Told synchronously each time the value changes.
    platform::Subscription addListener(std::function<void(const bool&)> listener);

    // 0 until the host has answered the creation.
    std::int64_t browserId() const { return _browserId; }

    // Completes once the browser is ready. A creation already running is awaited,
    // never repeated; a failed one may be tried again.
    QCoro::Task<void> initialize(bool isHTML, QString startUrl, QString token = {}, QString accessToken = {});

    // Each fails without sending anything before initialize has made the browser's channel.
    QCoro::Task<void> loadUrl(QString url);
    QCoro::Task<void> loadHTML(QString html);
    QCoro::Task<void> executeJavaScript(QString script);
    QCoro::Task<void> setToken(QString token);
    QCoro::Task<void> clearAllCookies();

    platform::Broadcast<QString>& urlChanged() { return _urlChanged; }
    platform::Broadcast<bool>& showContextMenu() { return _showContextMenu; }
    platform::Broadcast<bool>& popupShow() { return _popupShow; }
    platform::Broadcast<std::optional<CefRect>>& popupSize() { return _popupSize; }
    platform::Broadcast<QString>& titleChanged() { return _titleChanged; }
    platform::Broadcast<QString>& textSelectionReport() { return _textSelectionReport; }
    platform::Broadcast<SystemMouseCursor>& cursorChanged() { return _cursorChanged; }
    platform::Broadcast<CefPageLoadingState>& loadingState() { return _loadingState; }
    platform::Broadcast<CefWebviewStatus>& browserState() { return _browserState; }
    platform::Broadcast<WebMessage>& webMessage() { return _webMessage; }
    platform::Broadcast<CefWebviewEvent>& browserEvent() { return _browserEvent; }

private:
    QCoro::Task<void> send(QString method, nlohmann::ordered_json argument);
    // Throws for an event it cannot read; the caller logs it.
    void decodeEvent(const nlohmann::ordered_json& event);
    QCoro::Task<void> finishCreation(std::weak_ptr<int> alive);
    void setValue(bool value);

    const platform::PluginRegistrar& _registrar;
    platform::Logger& _log;
    std::optional<platform::Completer> _creatingCompleter;
    std::optional<platform::MethodChannel> _methodChannel;
    std::optional<platform::EventChannel> _eventChannel;
    platform::EventSubscription _events;
    std::int64_t _browserId = 0;
    bool _value = false;
    bool _finishing = false;
    platform::detail::ListenerList<bool> _valueListeners;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);

    platform::Broadcast<QString> _urlChanged;
    platform::Broadcast<bool> _showContextMenu;
    platform::Broadcast<bool> _popupShow;
    platform::Broadcast<std::optional<CefRect>> _popupSize;
    platform::Broadcast<QString> _titleChanged;
    platform::Broadcast<QString> _textSelectionReport;
    platform::Broadcast<SystemMouseCursor> _cursorChanged;
    platform::Broadcast<CefPageLoadingState> _loadingState;
    platform::Broadcast<CefWebviewStatus> _browserState;
    platform::Broadcast<WebMessage> _webMessage;
    platform::Broadcast<CefWebviewEvent> _browserEvent;
};

} // namespace webpane
