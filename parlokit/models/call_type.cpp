#include "parlokit/models/call_type.h"

#include "parlokit/models/enum_names.h"

namespace parlokit {

namespace {
constexpr EnumNames<CallType, 2> names{
    "CallType", {{{CallType::incoming, "incoming", "0"}, {CallType::outgoing, "outgoing", "1"}}}};
} // namespace

QString callTypeText(CallType type) {
    return names.wireOf(type);
}

std::optional<CallType> callTypeFromText(const QString& text) {
    return names.fromWire(text);
}

QString toString(CallType type) {
    return names.textOf(type);
}

} // namespace parlokit
