#pragma once

#include "platform/parlo/sip_backend.h"

#include <string>

namespace platform::parlo::sip {

// The stack's log goes to the host from `level` on ("debug", "message", "warning", "error"); null stops it.
void logTo(SipHost* host, const std::string& level);
// A text that never reaches the log (a password once the account is added).
void addSecret(const std::string& secret);
// One log message with the values of Authorization headers and every known secret masked.
std::string masked(const std::string& message);

} // namespace platform::parlo::sip
