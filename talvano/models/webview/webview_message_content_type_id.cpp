/*
 * Translates message kinds to and from their texts through one table indexed by the enum's value.
 * The reverse lookup casts the row's index back to a member, so rows and members must keep the
 * same order.
 */
#include "talvano/models/webview/webview_message_content_type_id.h"

#include <array>

namespace talvano {

namespace {

struct Names {
    const char* member;
    const char* wire;
};

// In member order.
constexpr std::array<Names, 5> names = {{
    {"campaignBegin", "campaign_begin"},
    {"campaignClientCallBegin", "campaign_client_call"},
    {"campaignClientCallEnded", "campaign_client_call_end"},
    {"campaignStarted", "campaign_beginned"},
    {"campaignEnded", "campaign_end"},
}};

} // namespace

// A value outside the table makes at() throw std::out_of_range.
std::string wireName(WebviewMessageContentTypeId type) {
    return names.at(static_cast<std::size_t>(type)).wire;
}

// The match is exact, including case: "campaign_beginned" is found at index 3, which is
// campaignStarted.
std::optional<WebviewMessageContentTypeId> webviewMessageContentTypeIdByWireName(const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i].wire) {
            return static_cast<WebviewMessageContentTypeId>(i);
        }
    }
    return std::nullopt;
}

const std::vector<std::string>& webviewMessageWireNames() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> list;
        for (const auto& n : names) {
            list.emplace_back(n.wire);
        }
        return list;
    }();
    return all;
}

QString toText(WebviewMessageContentTypeId type) {
    return QStringLiteral("WebviewMessageContentTypeId.") +
           QLatin1String(names.at(static_cast<std::size_t>(type)).member);
}

} // namespace talvano
