#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/windows/window_hub.h"
#include "talvano/state/app_state_services.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvano {

// The main window's answers to the calls of its sub-windows: chat calls go to the chat
// store, transfer calls to the transfer manager, and it answers the contact lookups and
// the download folder itself. Any other method gets no reply.
class MainWindowService {
public:
    MainWindowService(platform::Ref& ref, AppStateServices services)
        : _ref(ref), _services(std::move(services)) {}

    // Throws std::invalid_argument when a call that needs a text argument has none.
    QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call,
                                                             platform::WindowId fromWindowId);

private:
    std::optional<QString> answerLocally(const platform::WindowMethodCall& call);

    platform::Ref& _ref;
    AppStateServices _services;
};

} // namespace talvano
