/*
 * Owns a set of windows and carries calls between the code that runs in them. A window enters
 * _windows with its widget, gets its instance from the starter, and leaves the map at once in
 * closeWindow, while its parts are freed later from the event loop. A call goes through
 * invokeMethod, which waits for the target's handler, lets runCall run it and sleeps until settle
 * wakes it. Waiting coroutines are resumed by zero timers, so they do not run inside the code that
 * woke them.
 */
#include "platform/windows/window_hub.h"

#include "platform/async/cancel_scope.h"
#include "platform/async/spawn.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace platform {

const QString WindowHub::subWindowMarker = QStringLiteral("multi_window");

// The top-level widget of one window. A sub-window whose close is accepted (no
// controller refused it) ends its instance.
class HubWindowWidget : public QWidget {
public:
    HubWindowWidget(WindowHub& hub, WindowId windowId) : _hub(&hub), _windowId(windowId) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // Not the base class: it would accept a close a filter has refused.
        if (event->isAccepted() && _windowId != mainWindowId && _hub) {
            // The main window is left alone here: closing it keeps its entry and instance.
            // closeWindow frees this widget only later, so it is not deleted inside its own event.
            _hub->closeWindow(_windowId);
        }
    }

private:
    // A closed window's widget waits for a timer that is not tied to the hub, so it can outlive
    // the hub.
    QPointer<WindowHub> _hub;
    WindowId _windowId;
};

// State of one call, shared by the caller's frame and runCall. It is settled with a reply or an
// error by whichever comes first: the handler's end, a closed window or a cancelled owner. waiter
// is null until the caller really sleeps.
struct WindowHub::PendingReply {
    WindowId fromWindowId = mainWindowId;
    WindowId targetWindowId = mainWindowId;
    bool settled = false;
    std::optional<QString> reply;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
};

// One caller's wait for a handler to appear. A new handler, a closed window or the timeout can
// wake it; the first one wins, and the caller finds out what happened by looking again.
struct WindowHub::HandlerWaiter {
    bool woken = false;
    std::coroutine_handle<> waiter;
};

class WindowHub::HandlerAwaiter {
public:
    explicit HandlerAwaiter(std::shared_ptr<HandlerWaiter> waiter) : _waiter(std::move(waiter)) {}

    bool await_ready() const noexcept { return _waiter->woken; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { _waiter->waiter = handle; }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<HandlerWaiter> _waiter;
};

class WindowHub::ReplyAwaiter {
public:
    explicit ReplyAwaiter(std::shared_ptr<PendingReply> pending) : _pending(std::move(pending)) {}

    bool await_ready() const noexcept { return _pending->settled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { _pending->waiter = handle; }
    std::optional<QString> await_resume() const {
        if (_pending->error) {
            std::rethrow_exception(_pending->error);
        }
        return _pending->reply;
    }

private:
    std::shared_ptr<PendingReply> _pending;
};

namespace {

// Resumes the coroutine from the event loop.
struct QueuedHop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        // Not tied to the hub, so the coroutine goes on even when the hub is gone and must check
        // for that before it touches a member.
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

std::exception_ptr callError(WindowCallError::Reason reason, const QString& message) {
    return std::make_exception_ptr(WindowCallError(reason, message));
}

} // namespace

WindowHub::WindowHub(InstanceStarter starter, QObject* parent)
    : QObject(parent), _starter(std::move(starter)) {}

WindowHub::~WindowHub() {
    *_alive = false;
    // Callers still waiting are left suspended: their instances go below, and a
    // resumption after that would run on freed objects.
    _pending.clear();
    // Sub-windows first, the main window last; each instance before its widget.
    std::vector<WindowId> ids = windowIds();
    std::reverse(ids.begin(), ids.end());
    for (const WindowId id : ids) {
        // Out of the map first, so an instance that calls the hub while it is destroyed finds its
        // window closed.
        auto node = _windows.extract(id);
        node.mapped().instance.reset();
        delete node.mapped().widget.data();
    }
}

void WindowHub::startMain(QStringList arguments) {
    if (_mainStarted) {
        throw std::logic_error("the main window is already started");
    }
    _mainStarted = true;
    openWindow(mainWindowId);
    start(mainWindowId, std::move(arguments));
}

// Returns before the instance exists, but the widget does exist and windowOpened has been emitted.
// The start waits for the event loop and is skipped when the window has been closed by then.
WindowId WindowHub::createWindow(const QString& argument) {
    const WindowId id = openWindow(_nextWindowId++);
    QStringList arguments{subWindowMarker, QString::number(id), argument};
    QTimer::singleShot(0, this, [this, id, arguments = std::move(arguments)]() mutable {
        if (isOpen(id)) {
            start(id, std::move(arguments));
        }
    });
    return id;
}

WindowId WindowHub::openWindow(WindowId windowId) {
    auto* widget = new HubWindowWidget(*this, windowId);
    // Entered before the signal, so a listener can already find the window by its id.
    _windows[windowId].widget = widget;
    emit windowOpened(windowId);
    return windowId;
}

// The starter may open or close windows, so the entry is looked up after it has returned. No
// starter, or one that gives null, closes the window.
void WindowHub::start(WindowId windowId, QStringList arguments) {
    std::unique_ptr<WindowInstance> instance =
        _starter ? _starter(*this, windowId, std::move(arguments)) : nullptr;
    const auto it = _windows.find(windowId);
    if (it == _windows.end()) {
        // The starter closed its own window; let the instance go from the event loop.
        if (instance) {
            QTimer::singleShot(0, [gone = std::shared_ptr<WindowInstance>(std::move(instance))] {});
        }
        return;
    }
    if (!instance) {
        closeWindow(windowId);
        return;
    }
    it->second.instance = std::move(instance);
}

QWidget* WindowHub::window(WindowId windowId) const {
    const auto it = _windows.find(windowId);
    return it == _windows.end() ? nullptr : static_cast<QWidget*>(it->second.widget.data());
}

std::vector<WindowId> WindowHub::windowIds() const {
    std::vector<WindowId> ids;
    ids.reserve(_windows.size());
    for (const auto& [id, window] : _windows) {
        ids.push_back(id);
    }
    return ids;
}

void WindowHub::closeWindow(WindowId windowId) {
    // Taken out first, so a second or nested call for the same id finds nothing and returns.
    auto node = _windows.extract(windowId);
    if (node.empty()) {
        return;
    }
    // Calls to the window and calls from it both fail. settle only queues the callers, so _pending
    // does not change under the loop.
    for (const auto& weak : _pending) {
        const auto pending = weak.lock();
        if (pending && !pending->settled &&
            (pending->targetWindowId == windowId || pending->fromWindowId == windowId)) {
            pending->error = callError(WindowCallError::Reason::windowClosed,
                                       QStringLiteral("window %1 closed").arg(windowId));
            settle(pending);
        }
    }
    if (auto* widget = static_cast<QWidget*>(node.mapped().widget.data())) {
        widget->hide();
    }
    // From the event loop: the close may come from inside the instance's own code,
    // and its waiting callers (resumed above, also queued) still find it alive.
    for (const auto& waiter : node.mapped().waiting) {
        wake(waiter); // it finds the window gone
    }
    node.mapped().waiting.clear();
    auto closing = std::make_shared<Window>(std::move(node.mapped()));
    // The handler goes first, as its captures may refer to the instance, and the widget last, as
    // the instance may still use it.
    QTimer::singleShot(0, [closing] {
        closing->handler = nullptr;
        closing->instance.reset();
        delete closing->widget.data();
    });
    emit windowClosed(windowId);
}

void WindowHub::setMethodHandler(WindowId windowId, MethodHandler handler) {
    const auto it = _windows.find(windowId);
    if (it == _windows.end()) {
        return;
    }
    it->second.handler = std::move(handler);
    if (it->second.handler) {
        // Stays set when the handler is removed: later callers then get noHandler at once and do
        // not wait for a new one.
        it->second.hadHandler = true;
        for (const auto& waiter : std::exchange(it->second.waiting, {})) {
            wake(waiter);
        }
    }
}

void WindowHub::wake(const std::shared_ptr<HandlerWaiter>& waiter) {
    if (waiter->woken) {
        return;
    }
    // Set even if nobody sleeps yet, as await_ready reads it; the handle is taken out so that it
    // is resumed once.
    waiter->woken = true;
    if (const auto handle = std::exchange(waiter->waiter, {})) {
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
}

// Parameters are taken by value because the frame outlives the call expression. After the hop and
// after the wait for a handler, the hub is checked first, then the owner, then the map, as neither
// this nor an earlier iterator need still be valid.
QCoro::Task<std::optional<QString>> WindowHub::invokeMethod(WindowId fromWindowId, WindowId targetWindowId,
                                                            QString method,
                                                            std::optional<QString> arguments) {
    const std::weak_ptr<bool> alive = _alive;
    // Taken before the first suspension: an owned caller whose owner goes stops waiting.
    const auto scope = CancelScope::current();
    // Never inside the caller's own call: the callee runs from the event loop.
    co_await QueuedHop{};
    if (alive.expired()) {
        throw WindowCallError(WindowCallError::Reason::noSuchWindow,
                              QStringLiteral("the window hub is gone"));
    }
    if (scope && scope->cancelled()) {
        throw CancelledError("window call not made: its owner is gone");
    }
    auto it = _windows.find(targetWindowId);
    if (it == _windows.end()) {
        throw WindowCallError(WindowCallError::Reason::noSuchWindow,
                              QStringLiteral("no window %1").arg(targetWindowId));
    }
    if (!it->second.handler && !it->second.hadHandler) {
        // Starting: its page installs the handler a moment later.
        const bool callerOpen = _windows.count(fromWindowId) != 0;
        auto waiter = std::make_shared<HandlerWaiter>();
        it->second.waiting.push_back(waiter);
        // On timeout the caller wakes with no handler in place, and the call ends below with
        // noHandler.
        QTimer::singleShot(_handlerWait, this, [waiter] { wake(waiter); });
        co_await HandlerAwaiter(waiter);
        if (alive.expired()) {
            throw WindowCallError(WindowCallError::Reason::noSuchWindow,
                                  QStringLiteral("the window hub is gone"));
        }
        if (scope && scope->cancelled()) {
            throw CancelledError("window call not made: its owner is gone");
        }
        it = _windows.find(targetWindowId);
        if (it == _windows.end()) {
            throw WindowCallError(WindowCallError::Reason::windowClosed,
                                  QStringLiteral("window %1 closed while it started").arg(targetWindowId));
        }
        std::erase(it->second.waiting, waiter);
        // Only a caller that was open before the wait counts as closed; an id that was not a
        // window then may still call.
        if (callerOpen && !_windows.count(fromWindowId)) {
            throw WindowCallError(WindowCallError::Reason::windowClosed,
                                  QStringLiteral("window %1 closed").arg(fromWindowId));
        }
    }
    if (!it->second.handler) {
        throw WindowCallError(WindowCallError::Reason::noHandler,
                              QStringLiteral("window %1 has no handler").arg(targetWindowId));
    }
    auto pending = std::make_shared<PendingReply>();
    pending->fromWindowId = fromWindowId;
    pending->targetWindowId = targetWindowId;
    // The list holds weak pointers, so finished calls are cleared out here and it does not grow
    // without end.
    std::erase_if(_pending, [](const std::weak_ptr<PendingReply>& weak) { return weak.expired(); });
    _pending.push_back(pending);
    // A handler that finishes without suspending settles pending before the await below, which
    // then does not suspend.
    auto run = runCall(pending, it->second.handler, WindowMethodCall{std::move(method), std::move(arguments)},
                       fromWindowId);
    (void)run; // frees itself when the handler is done
    // The handler runs on, but its late reply is dropped.
    CancelScope::Registration abort;
    if (scope) {
        abort = scope->onCancel([alive, pending] {
            // A gone hub leaves its callers suspended (see the destructor).
            if (!alive.expired() && !pending->settled) {
                pending->error =
                    std::make_exception_ptr(CancelledError("window call aborted: its owner is gone"));
                settle(pending);
            }
        });
    }
    co_return co_await ReplyAwaiter(pending);
}

QCoro::Task<void> WindowHub::runCall(std::shared_ptr<PendingReply> pending, MethodHandler handler,
                                     WindowMethodCall call, WindowId fromWindowId) {
    // The handler copy lives in this frame, so a handler replaced meanwhile keeps
    // its captures until its call is done.
    std::optional<QString> reply;
    std::exception_ptr error;
    try {
        auto handling = handler(std::move(call), fromWindowId); // named first (await_rules.h)
        reply = co_await std::move(handling);
    } catch (...) {
        // The caller gets the text of the exception but not its type.
        error = callError(WindowCallError::Reason::handlerFailed,
                          platform::exceptionText(std::current_exception()));
    }
    if (pending->settled) {
        co_return; // the window closed first
    }
    pending->reply = std::move(reply);
    pending->error = error;
    settle(pending);
}

// The reply or error must be stored before this call, since the caller reads it once it is awake.
void WindowHub::settle(const std::shared_ptr<PendingReply>& pending) {
    pending->settled = true;
    if (const auto waiter = std::exchange(pending->waiter, {})) {
        // Replies always arrive from the event loop.
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }
}

void WindowLink::setMethodHandler(WindowHub::MethodHandler handler) const {
    if (_hub) {
        _hub->setMethodHandler(_windowId, std::move(handler));
    }
}

QCoro::Task<std::optional<QString>> WindowLink::invokeMethod(WindowId targetWindowId, QString method,
                                                             std::optional<QString> arguments) const {
    // Copied before the first suspension: the link may be gone when the reply comes.
    const QPointer<WindowHub> hub = _hub;
    const WindowId from = _windowId;
    if (!hub) {
        // Waits a turn first, so this failure too reaches the caller from the event loop.
        co_await QueuedHop{};
        throw WindowCallError(WindowCallError::Reason::noSuchWindow,
                              QStringLiteral("the window hub is gone"));
    }
    auto call = hub->invokeMethod(from, targetWindowId, std::move(method), std::move(arguments));
    co_return co_await std::move(call);
}

} // namespace platform
