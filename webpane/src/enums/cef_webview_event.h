#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace webpane {

// Happenings of a browser the host announces; on the wire each member is its position.
enum class CefWebviewEvent { jsContextCreated, cookiesCleared, tokenUpdated, accessTokenUpdated };

std::optional<CefWebviewEvent> cefWebviewEventAt(std::int64_t position);
// "CefWebviewEvent." + member name.
QString toText(CefWebviewEvent event);

} // namespace webpane
