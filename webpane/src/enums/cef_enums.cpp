/*
 * Converts host numbers to enumeration members and members to printable text, for three
 * enumerations that share two templates. Each name table supplies the length that bounds the
 * numbers and the words that are printed, so it must match its enumeration in order and size.
 */
#include "webpane/src/enums/cef_page_loading_state.h"
#include "webpane/src/enums/cef_webview_event.h"
#include "webpane/src/enums/cef_webview_status.h"

#include <array>

namespace webpane {

namespace {

// Names in wire order: the position of a name is the member's wire value.
constexpr std::array<const char*, 4> statusNames = {"loading", "ready", "error", "shutdown"};
constexpr std::array<const char*, 2> loadingNames = {"inProcess", "navigationCompleted"};
constexpr std::array<const char*, 4> eventNames = {"jsContextCreated", "cookiesCleared", "tokenUpdated",
                                                   "accessTokenUpdated"};

// Only the table's length N is used, deduced from the argument; E has to be named by the caller.
template <class E, std::size_t N>
std::optional<E> at(const std::array<const char*, N>&, std::int64_t position) {
    // Checked before the cast, since the number comes from the host. With four statuses, 3 gives
    // shutdown, while 4 and -1 give none.
    if (position < 0 || position >= static_cast<std::int64_t>(N)) {
        return std::nullopt;
    }
    return static_cast<E>(position);
}

// Joins type and member name: CefWebviewStatus::ready has index 1 and gives
// "CefWebviewStatus.ready".
template <class E, std::size_t N>
QString text(const char* type, const std::array<const char*, N>& names, E member) {
    return QLatin1String(type) + QLatin1Char('.') + QLatin1String(names.at(static_cast<std::size_t>(member)));
}

} // namespace

std::optional<CefWebviewStatus> cefWebviewStatusAt(std::int64_t position) {
    return at<CefWebviewStatus>(statusNames, position);
}

QString toText(CefWebviewStatus status) {
    return text("CefWebviewStatus", statusNames, status);
}

std::optional<CefPageLoadingState> cefPageLoadingStateAt(std::int64_t position) {
    return at<CefPageLoadingState>(loadingNames, position);
}

QString toText(CefPageLoadingState state) {
    return text("CefPageLoadingState", loadingNames, state);
}

std::optional<CefWebviewEvent> cefWebviewEventAt(std::int64_t position) {
    return at<CefWebviewEvent>(eventNames, position);
}

QString toText(CefWebviewEvent event) {
    return text("CefWebviewEvent", eventNames, event);
}

} // namespace webpane
