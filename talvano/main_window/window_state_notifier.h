#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/main_window/serial_task_queue.h"
#include "talvano/main_window/window_size_action.h"
#include "talvano/main_window/window_state.h"

#include "platform/state/ref.h"
#include "platform/state/state_notifier.h"
#include "platform/windows/window_controller.h"

#include <QObject>

#include <chrono>
#include <optional>

namespace talvano {

// The main window's state and geometry steps. Turns the close button into "hide" while
// signed in ("minimise" where no tray can bring the window back), and into the end of the
// application while signed out. UI thread only.
class WindowStateNotifier : public platform::StateNotifier<WindowState> {
public:
    // Between two queued relative height changes.
    static constexpr std::chrono::milliseconds queuePause{500};
    static constexpr int homeWidth = 425;
    static constexpr double homeDetailsWidth = 1225;

    // std::logic_error when the instance has no main window controller.
    explicit WindowStateNotifier(platform::Ref& ref);

    void changeWindowSize(int width, std::optional<int> height = std::nullopt);
    // Queued: one change at a time, each from the size the previous one left.
    void changeWindowSizeRel(WindowSizeAction action, int delta);
    void enteredHomeScreen();

    void onWindowEvent(platform::WindowEvent event);

private:
    void onWindowClose();
    template <class F> void publish(F&& change) {
        WindowState next = state();
        change(next);
        setState(std::move(next));
    }

    platform::Ref& _ref;
    platform::WindowController& _window;
    SerialTaskQueue _queue;
    QObject _receiver; // ends the window's connection with this object
};

} // namespace talvano
