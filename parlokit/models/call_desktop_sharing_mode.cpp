#include "parlokit/models/call_desktop_sharing_mode.h"

#include "parlokit/models/enum_names.h"

namespace parlokit {

namespace {
constexpr EnumNames<CallDesktopSharingMode, 3> names{"CallDesktopSharingMode",
                                                     {{{CallDesktopSharingMode::local, "local", "local"},
                                                       {CallDesktopSharingMode::remote, "remote", "remote"},
                                                       {CallDesktopSharingMode::none, "none", "none"}}}};
} // namespace

QString callDesktopSharingModeText(CallDesktopSharingMode mode) {
    return names.wireOf(mode);
}

std::optional<CallDesktopSharingMode> callDesktopSharingModeFromText(const QString& text) {
    return names.fromWire(text);
}

QString toString(CallDesktopSharingMode mode) {
    return names.textOf(mode);
}

} // namespace parlokit
