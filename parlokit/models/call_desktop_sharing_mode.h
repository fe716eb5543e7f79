#pragma once

#include <QString>

#include <optional>

namespace parlokit {

// Screen sharing of a call: `local` while this side sends its screen.
enum class CallDesktopSharingMode { local, remote, none };

QString callDesktopSharingModeText(CallDesktopSharingMode mode);
std::optional<CallDesktopSharingMode> callDesktopSharingModeFromText(const QString& text);
// "CallDesktopSharingMode.none".
QString toString(CallDesktopSharingMode mode);

} // namespace parlokit
