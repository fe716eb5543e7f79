#pragma once

#include <string>

namespace platform::parlo::sip {

// A WAV file of silence in `folder` (made when missing): without a sound card the stack sends what it
// plays from a file, and with no file at all a call would carry no audio packets.
// Empty when it cannot be written.
std::string silenceFile(const std::string& folder);

} // namespace platform::parlo::sip
