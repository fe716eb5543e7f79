#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// A cross-window call that got no reply.
class WindowCallError : public std::runtime_error {
public:
    enum class Reason {
        noSuchWindow,  // the target window is not open (or the hub is gone)
        noHandler,     // the target window has no handler
        handlerFailed, // the handler threw; what() carries its text
        windowClosed,  // the target window closed before it answered
    };

    WindowCallError(Reason reason, const QString& message)
        : std::runtime_error(message.toStdString()), _reason(reason) {}

    Reason reason() const noexcept { return _reason; }

private:
    Reason _reason;
};

} // namespace platform
