/*
 * Converts the sharing mode to and from text through one table; Call uses it for the
 * DESKTOP_SHARING key and in its own toString().
 */
#include "parlokit/models/call_desktop_sharing_mode.h"

#include "platform/json/enum_table.h"

namespace parlokit {

namespace {
// Each row holds the member, its name and the engine's text, which are spelled alike here.
constexpr auto kSharingModeNames = platform::strictEnum<CallDesktopSharingMode>(
    "CallDesktopSharingMode", {{CallDesktopSharingMode::local, "local", "local"},
                               {CallDesktopSharingMode::remote, "remote", "remote"},
                               {CallDesktopSharingMode::none, "none", "none"}});
} // namespace

QString callDesktopSharingModeText(CallDesktopSharingMode mode) {
    return platform::enumWireText(kSharingModeNames, mode);
}

// A text outside the three rows gives nullopt, which makes Call::fromJson() fail.
std::optional<CallDesktopSharingMode> callDesktopSharingModeFromText(const QString& text) {
    return platform::enumFromWire(kSharingModeNames, text.toStdString());
}

QString toString(CallDesktopSharingMode mode) {
    return platform::enumText(kSharingModeNames, mode);
}

} // namespace parlokit
