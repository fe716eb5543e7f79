#pragma once

#include <QString>

#include <optional>

namespace parlokit {

// The direction of a call; the engine writes "0" and "1".
enum class CallType { incoming, outgoing };

QString callTypeText(CallType type);
std::optional<CallType> callTypeFromText(const QString& text);
// "CallType.outgoing".
QString toString(CallType type);

} // namespace parlokit
