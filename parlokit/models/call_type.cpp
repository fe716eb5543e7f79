/*
 * Converts the call direction through one table: "0" reads as incoming and is written back as "0",
 * while toString() gives "CallType.incoming".
 */
#include "parlokit/models/call_type.h"

#include "platform/json/enum_table.h"

namespace parlokit {

namespace {
constexpr auto kCallTypeNames = platform::strictEnum<CallType>(
    "CallType", {{CallType::incoming, "incoming", "0"}, {CallType::outgoing, "outgoing", "1"}});
} // namespace

QString callTypeText(CallType type) {
    return platform::enumWireText(kCallTypeNames, type);
}

// Any other text gives nullopt, and Call::fromJson() then fails.
std::optional<CallType> callTypeFromText(const QString& text) {
    return platform::enumFromWire(kCallTypeNames, text.toStdString());
}

QString toString(CallType type) {
    return platform::enumText(kCallTypeNames, type);
}

} // namespace parlokit
