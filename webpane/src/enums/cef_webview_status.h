#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace webpane {

// The browser's state as the host reports it; on the wire each member is its position.
enum class CefWebviewStatus { loading, ready, error, shutdown };

// The member at the wire position, or none for a position out of range.
std::optional<CefWebviewStatus> cefWebviewStatusAt(std::int64_t position);
// "CefWebviewStatus." + member name.
QString toText(CefWebviewStatus status);

} // namespace webpane
