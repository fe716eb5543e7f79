#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace webpane {

// A page's navigation as the host reports it; on the wire each member is its position.
enum class CefPageLoadingState { inProcess, navigationCompleted };

std::optional<CefPageLoadingState> cefPageLoadingStateAt(std::int64_t position);
// "CefPageLoadingState." + member name.
QString toText(CefPageLoadingState state);

} // namespace webpane
