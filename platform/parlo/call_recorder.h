#pragma once

#include <cstdint>
#include <string>

namespace platform::parlo {

// The recordings the engine writes: its test tone for as long as a call was recorded, as a
// WAV file in the records folder (made when missing).
class CallRecorder {
public:
    // The file of a recording of `id` with `peer` that starts now, inside `folder`.
    static std::string pathFor(const std::string& folder, const std::string& id, const std::string& peer);
    // Writes `ms` of the tone (at most ten minutes) to `path`; false when the file cannot be made.
    static bool write(const std::string& path, int64_t ms);
};

} // namespace platform::parlo
