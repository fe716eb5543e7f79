/*
 * Mirrors the main window's events into an observable WindowState and carries out the size and
 * close decisions that depend on sign-in. Events arrive through a Qt connection made in the
 * constructor and are published as small state changes. Closing hides, minimizes or ends the
 * application according to the session and the tray. Relative resizes go through a serial queue,
 * while absolute ones and the home screen set-up act on the window directly.
 */
#include "talvano/main_window/window_state_notifier.h"

#include "talvano/main_window/app_exit.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/window_state_provider.h"
#include "talvano/main_window/system_tray_provider.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/interface_state_holders.h"

#include <stdexcept>

namespace talvano {

namespace {

platform::WindowController& controllerOf(platform::Ref& ref) {
    // The provider's default is null, so this fails early with a clear message when the shell has
    // not supplied a controller.
    platform::WindowController* controller = ref.read(mainWindowControllerProvider);
    if (!controller) {
        throw std::logic_error("the main window has no window controller");
    }
    return *controller;
}

double minWindowHeight(platform::Ref& ref) {
    // The running engine instance's own minimum takes precedence; the general provider is the
    // fallback while there is no instance.
    const auto instance = ref.read(engineInstanceProvider);
    return instance ? instance->minWindowHeight : ref.read(minWindowHeightProvider);
}

} // namespace

WindowStateNotifier::WindowStateNotifier(platform::Ref& ref)
    : StateNotifier(WindowState{}), _ref(ref), _window(controllerOf(ref)),
      _queue(ref.timers(), ref.logger(), queuePause) {
    // The receiver object is the connection's context, so the connection ends when that object is
    // destroyed.
    QObject::connect(&_window, &platform::WindowController::windowEvent, &_receiver,
                     [this](platform::WindowEvent event) { onWindowEvent(event); });
    // Closing is left to onWindowClose(), which may keep the window alive.
    _window.setPreventClose(true);
}

void WindowStateNotifier::onWindowEvent(platform::WindowEvent event) {
    using platform::WindowEvent;
    // The event name is published first and separately, so observers can see the new name while
    // the matching flag still has its old value.
    publish([&](WindowState& s) { s.latestEvent = platform::windowEventName(event); });
    switch (event) {
    case WindowEvent::close:
        onWindowClose();
        break;
    case WindowEvent::focus:
    case WindowEvent::blur:
        publish([&](WindowState& s) { s.isFocused = event == WindowEvent::focus; });
        break;
    case WindowEvent::maximize:
        // The details panel is brought back before the maximized state is published, so observers
        // of that state find it already visible.
        if (_ref.read(isDetailsPanelHidden)) {
            _ref.notifier(isDetailsPanelHidden).setState(false);
        }
        publish([](WindowState& s) { s.isMaximized = true; });
        break;
    case WindowEvent::unmaximize:
        publish([](WindowState& s) { s.isMaximized = false; });
        break;
    case WindowEvent::minimize:
    case WindowEvent::restore:
        publish([&](WindowState& s) { s.isMinimized = event == WindowEvent::minimize; });
        break;
    case WindowEvent::resize:
        // The event carries no measurements, so the current size is read from the window.
        publish([this](WindowState& s) { s.size = _window.size(); });
        break;
    case WindowEvent::move:
        publish([this](WindowState& s) { s.position = _window.position(); });
        break;
    case WindowEvent::enterFullScreen:
    case WindowEvent::leaveFullScreen:
        publish([&](WindowState& s) { s.isFullscreen = event == WindowEvent::enterFullScreen; });
        break;
    // These two change nothing but the event name published above.
    case WindowEvent::show:
    case WindowEvent::hide:
        break;
    }
}

void WindowStateNotifier::onWindowClose() {
    if (_ref.read(authorizationDataProvider)) {
        // Hidden, the window comes back only through the tray; without one it would be lost
        // with the account still registered, so it goes to the taskbar instead.
        if (_ref.read(systemTrayProvider)->canBringBack()) {
            _window.hide();
        } else {
            _window.minimize();
        }
    } else {
        appExit(_ref);
    }
}

void WindowStateNotifier::changeWindowSize(int width, std::optional<int> height) {
    // The window manager here does not animate a resize; the size is set at once.
    _window.setSize(QSize(width, height.value_or(_window.size().height())));
}

// The size is read when the task runs, not when it is queued, so each step builds on the one
// before: from a height of 600, two expansions by 100 aim at 700 and then 800. The width is kept.
void WindowStateNotifier::changeWindowSizeRel(WindowSizeAction action, int delta) {
    _queue.add([this, action, delta]() -> QCoro::Task<void> {
        const QSize now = _window.size();
        const int height = now.height() + (action == WindowSizeAction::expand ? delta : -delta);
        _window.setSize(QSize(now.width(), height));
        co_return;
    });
}

// Sets the window up for the home screen: a height of 809.25 is cut to 809 and then serves as both
// the minimum and the initial height. An unmaximized window starts in the top left corner.
void WindowStateNotifier::enteredHomeScreen() {
    const auto session = _ref.read(authorizationDataProvider);
    const int height = static_cast<int>(minWindowHeight(_ref));
    _ref.notifier(detailsWidthProvider).setState(homeDetailsWidth);
    if (const auto hooks = _ref.read(homeScreenHooksProvider); hooks.showCallScreenInDetails) {
        hooks.showCallScreenInDetails();
    }
    _window.setPreventClose(true);
    _window.setPosition(QPoint(0, 0));
    _window.setResizable(true);
    _window.setMinimumSize(QSize(homeWidth, height));
    changeWindowSize(homeWidth, height);
    // Operators get a maximized window. This comes after the normal size has been set, so the
    // sizing calls do not act on a maximized window.
    if (session && session->isOperator) {
        _window.maximize();
    }
}

} // namespace talvano

// The window state's code, once for every user (see platform/state/shared_states.h).
PLATFORM_STATE_INSTANTIATE(talvano::WindowState);
