#pragma once

#include "platform/parlo/frame_sink.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::parlo {

// What the engine's configuration file sets for the SIP engine (its "sip" section).
struct SipSettings {
    std::string transport = "udp"; // udp, tcp or tls
    // Local SIP port: -1 takes the account's ("Account.localPort", a free one when that is taken), 0 any free one.
    int port = -1;
    std::string profileDir;      // the folder of the configuration file: the stack's own files go below it
    std::string logLevel = "warning"; // the stack's messages from this level on reach our log
    std::string applicationProxy;     // answered by applicationProxy when the registrar names none
    std::string homePath;
    bool audioFiles = false; // no sound card: calls send silence and play into nothing
    bool videoTestPattern = false; // a moving test pattern listed (first) among the cameras
    std::string videoTestPatternColour; // "#rrggbb": the test pattern is that one colour instead of the bars
};

// The camera the test pattern is listed as.
inline constexpr const char* testPatternCamera = "TestPattern: Moving bars";

// The cameras as the stack will name them, found without opening it: the test pattern when the
// settings ask for it, then the video capture devices of V4L2.
std::vector<std::string> camerasWithoutStack(const SipSettings& settings);

enum class SipLogLevel : int32_t { debug = 0, info = 1, warning = 2, error = 3 };

// The engine's side that the SIP stack calls back into. Thread-safe.
class SipHost {
public:
    virtual ~SipHost() = default;
    // Queues one listener event ("call", "configuration", "presence", "video"), arguments as the slot lists them.
    virtual void emit(const char* listener, const char* slot, const nlohmann::json& args) = 0;
    // One line of the stack's log, secrets already masked.
    virtual void log(const std::string& line, SipLogLevel level = SipLogLevel::info) = 0;
    // The frame callback the texture plug-in set for a renderer, if any; called for every frame.
    virtual std::shared_ptr<FrameSink> frameSink(const std::string& rendererId) = 0;
};

// The SIP engine in libparlo_sip: every operation by the name the journal gives it and its decoded
// arguments; the answer in JSON (null for none). Operations block until the stack's thread answered.
class SipBackend {
public:
    virtual ~SipBackend() = default;
    virtual nlohmann::json call(const std::string& operation, const nlohmann::json& args) = 0;
    // Ends the stack's thread; later calls answer null.
    virtual void stop() = 0;
};

} // namespace platform::parlo

extern "C" {
// Exported by libparlo_sip; the host outlives the backend.
typedef platform::parlo::SipBackend* (*parlo_sip_create_fn)(platform::parlo::SipHost* host,
                                                            const platform::parlo::SipSettings* settings);
}
