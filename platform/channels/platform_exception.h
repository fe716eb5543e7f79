#pragma once

#include "platform/channels/platform_error.h"

#include <stdexcept>

namespace platform {

// A plug-in's error answer raised as an exception, for callers that prefer to
// let it travel up a coroutine chain. A method handler may also throw it to
// answer with exactly this error.
class PlatformException : public std::runtime_error {
public:
    explicit PlatformException(PlatformError error);

    const PlatformError& error() const noexcept { return _error; }

private:
    PlatformError _error;
};

} // namespace platform
