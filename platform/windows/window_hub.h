#pragma once

// The multi-window hub: every window of the process runs its own application
// instance, and instances talk only through asynchronous cross-window calls whose
// argument and reply are text.
//
//   WindowHub hub(startInstance);          // one per process, outlives every instance
//   hub.startMain(arguments);              // window 0
//   const WindowId chat = hub.createWindow(requestJson); // ["multi_window", "1", requestJson]
//   hub.setMethodHandler(0, handler);      // one handler per window, replaces the last
//   auto reply = co_await hub.invokeMethod(chat, 0, "findContactById", QString("42"));

#include "platform/windows/window_call_error.h"
#include "platform/windows/window_method_call.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace platform {

using WindowId = std::int64_t;
inline constexpr WindowId mainWindowId = 0;

// What the hub keeps alive for one window: the application instance the starter
// made. Destroyed when the window closes, before the window's widget goes.
class WindowInstance {
public:
    virtual ~WindowInstance() = default;
};

class WindowHub : public QObject {
    Q_OBJECT

public:
    // A window's handler: the call and the caller's window id; a reply text or none.
    // Whatever it throws reaches the caller as WindowCallError(handlerFailed).
    using MethodHandler =
        std::function<QCoro::Task<std::optional<QString>>(WindowMethodCall call, WindowId fromWindowId)>;
    // Starts one application instance with its window id and start arguments. Its
    // root view goes into window(windowId). A null result closes the window again.
    using InstanceStarter = std::function<std::unique_ptr<WindowInstance>(WindowHub& hub, WindowId windowId,
                                                                          QStringList arguments)>;

    // The marker in front of a sub-window's start arguments (never read).
    static const QString subWindowMarker;

    explicit WindowHub(InstanceStarter starter, QObject* parent = nullptr);
    ~WindowHub() override;
    WindowHub(const WindowHub&) = delete;
    WindowHub& operator=(const WindowHub&) = delete;

    // Makes window 0 and starts the main instance in it, at once, with the process's
    // arguments. Once per hub; throws std::logic_error on a second call.
    void startMain(QStringList arguments);

    // Makes a new window (not shown) with the next free id and starts its instance
    // from the event loop with ["multi_window", id in decimal, argument]. The argument
    // stays in memory: it never reaches a command line or a log.
    WindowId createWindow(const QString& argument);

    // The top-level widget of an open window (hidden until someone shows it); null
    // once it closed. The window's controller places, titles, shows and closes it.
    QWidget* window(WindowId windowId) const;
    // Open windows in id order.
    std::vector<WindowId> windowIds() const;
    bool isOpen(WindowId windowId) const { return window(windowId) != nullptr; }

    // Hides the window at once; pending calls to and from it fail with windowClosed
    // (their callers resume first); then, from the event loop, its instance ends and
    // after it the widget. A sub-window whose close event is accepted ends this way
    // on its own; the main window only through this call. Unknown ids are ignored.
    void closeWindow(WindowId windowId);

    // One handler per window; a new one replaces the last, an empty one removes it.
    void setMethodHandler(WindowId windowId, MethodHandler handler);

    // Calls `method` on window `targetWindowId` on behalf of `fromWindowId`. The
    // handler runs from the event loop (never inside this call) and the reply comes
    // back queued. A window that is still starting (it never had a handler) is waited
    // for, up to handlerWait(), so nothing sent while it opens is lost. Throws
    // WindowCallError: noSuchWindow, noHandler (removed, or none within the wait),
    // handlerFailed, windowClosed (either window closed before the answer);
    // CancelledError when the caller is an owned task whose owner went first (the late
    // reply is dropped). Every caller is resumed exactly once, except those still
    // waiting when the hub itself is destroyed.
    QCoro::Task<std::optional<QString>> invokeMethod(WindowId fromWindowId, WindowId targetWindowId,
                                                     QString method, std::optional<QString> arguments);

    // How long a call waits for a starting window's first handler.
    std::chrono::milliseconds handlerWait() const { return _handlerWait; }
    void setHandlerWait(std::chrono::milliseconds wait) { _handlerWait = wait; }

signals:
    void windowOpened(platform::WindowId windowId);
    void windowClosed(platform::WindowId windowId);

private:
    struct PendingReply;
    struct HandlerWaiter;
    struct Window {
        QPointer<QObject> widget; // the window's QWidget; Qt Widgets stays out of this header
        std::unique_ptr<WindowInstance> instance;
        MethodHandler handler;
        bool hadHandler = false;
        // Calls waiting for the first handler of a window that is starting.
        std::vector<std::shared_ptr<HandlerWaiter>> waiting;
    };
    class ReplyAwaiter;
    class HandlerAwaiter;

    WindowId openWindow(WindowId windowId);
    void start(WindowId windowId, QStringList arguments);
    QCoro::Task<void> runCall(std::shared_ptr<PendingReply> pending, MethodHandler handler,
                              WindowMethodCall call, WindowId fromWindowId);
    static void settle(const std::shared_ptr<PendingReply>& pending);
    static void wake(const std::shared_ptr<HandlerWaiter>& waiter);

    InstanceStarter _starter;
    std::map<WindowId, Window> _windows;
    // Unanswered calls, so a closing window can fail those to and from it.
    std::vector<std::weak_ptr<PendingReply>> _pending;
    std::chrono::milliseconds _handlerWait{10000};
    WindowId _nextWindowId = 1;
    bool _mainStarted = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// One instance's side of the hub: its own window id goes with every call, so the
// instance's code never names it. Safe to keep after the hub is gone (calls then
// fail with noSuchWindow).
class WindowLink {
public:
    WindowLink() = default;
    WindowLink(WindowHub& hub, WindowId windowId) : _hub(&hub), _windowId(windowId) {}

    WindowId windowId() const { return _windowId; }
    WindowHub* hub() const { return _hub.data(); }

    void setMethodHandler(WindowHub::MethodHandler handler) const;
    QCoro::Task<std::optional<QString>> invokeMethod(WindowId targetWindowId, QString method,
                                                     std::optional<QString> arguments = std::nullopt) const;

private:
    QPointer<WindowHub> _hub;
    WindowId _windowId = mainWindowId;
};

} // namespace platform
