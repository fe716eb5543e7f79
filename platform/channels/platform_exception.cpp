/*
 * Renders a plug-in's error as exception text and keeps the structured error beside it.
 */
#include "platform/channels/platform_exception.h"

#include <utility>

namespace platform {

namespace {

std::string describe(const PlatformError& error) {
    std::string text = "PlatformException(" + error.code.toStdString();
    if (!error.message.isEmpty()) {
        text += ", " + error.message.toStdString();
    }
    return text + ")";
}

} // namespace

// The base is initialised before _error, so the text is made before the error is moved from.
PlatformException::PlatformException(PlatformError error)
    : std::runtime_error(describe(error)), _error(std::move(error)) {}

} // namespace platform
