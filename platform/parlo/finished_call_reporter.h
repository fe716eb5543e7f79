#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform::parlo {

// A call that ended, as the demo PBX takes it into the user's history.
struct FinishedCall {
    std::string user;  // the account's user name
    std::string peer;  // the far end's address
    bool outgoing = true;
    bool answered = false;
    int64_t startedAtMs = 0; // wall clock, ms since the epoch
    int64_t talkedMs = 0;    // from the answer to the end
};

// Tells the demo PBX about finished calls: one HTTP POST of a JSON object to
// "/demo/finished-calls" at a loopback address, waiting a moment for the answer.
class FinishedCallReporter {
public:
    // "127.x.y.z:PORT"; nullopt for any other address.
    static std::optional<std::pair<std::string, uint16_t>> loopbackAddress(const std::string& address);
    static std::string body(const FinishedCall& call);
    // false (with a line on stderr) when the address is not a loopback one or the
    // PBX does not take the report.
    static bool report(const std::string& address, const FinishedCall& call);
};

} // namespace platform::parlo
