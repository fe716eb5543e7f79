#pragma once

#include <cstdint>
#include <string>

namespace parlokit {

class WakeUpPort;

// The start record of the wait worker.
struct SentryIsolateMessage {
    WakeUpPort* replyPort = nullptr; // the UI thread's wake-up port
    int32_t queueId = -1;            // the UI thread's isolateId
    std::string libraryPath;         // as the UI thread opened the library
};

} // namespace parlokit
