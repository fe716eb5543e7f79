#pragma once

#include <QString>

namespace talvano {

// 16 values of 0..254 from the system's secure generator as URL-safe base64 with padding
// (24 characters); the id of every chat message.
QString randomString();

} // namespace talvano
