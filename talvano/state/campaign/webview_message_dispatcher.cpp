#include "talvano/state/webview/webview_message_dispatcher.h"

#include "talvano/models/webview/webview_message.h"
#include "talvano/models/webview/webview_message_errors.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/campaign/campaign_providers.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/search_call_details.h"
#include "talvano/utils/number_conversion.h"

#include <cstdint>
#include <optional>

namespace talvano {

namespace {

bool isMissedCall(const nlohmann::ordered_json& map) {
    if (!map.is_object()) {
        return false;
    }
    const auto type = map.find("type");
    return type != map.end() && type->is_string() && type->get<std::string>() == "missed_call";
}

void callBackMissedCall(platform::Ref& ref, const nlohmann::ordered_json& map) {
    const auto message = map.find("message");
    if (message == map.end() || !message->is_object()) {
        throw WebviewMessageTypeError("the missed call message is not a map");
    }
    const auto to = message->find("to");
    if (to == message->end() || !to->is_string()) {
        throw WebviewMessageTypeError("\"to\" is not a text");
    }
    std::optional<std::int64_t> groupId;
    if (const auto group = message->find("group_id"); group != message->end() && !group->is_null()) {
        if (!group->is_number_integer()) {
            throw WebviewMessageTypeError("\"group_id\" is not an integer");
        }
        groupId = group->get<std::int64_t>();
    }
    const QString shown = toGuiUri(QString::fromStdString(to->get<std::string>()));
    if (shown.isEmpty()) {
        return;
    }
    // What the page names is outside input: nothing that could break the call's address, and
    // someone to call ("sip:@host" leaves only the host).
    if (!isSafeCallTarget(shown) || shown.startsWith(QLatin1Char('@'))) {
        ref.logger().warning(
            QStringLiteral("missed call of the account page to an unusable address dropped"));
        return;
    }
    CallDetails details = searchCallDetails(shown, ref.read(persistentContactsCacheProvider),
                                            ref.read(domainProvider).domainName, &ref.logger());
    details.missingACDCallGroupId = groupId;
    (void)ref.notifier(appStateControllerProvider).placeCall(details);
}

} // namespace

void dispatchWebviewMessage(platform::Ref& ref, const nlohmann::ordered_json& map) {
    if (isMissedCall(map)) {
        callBackMissedCall(ref, map);
        return;
    }
    const WebviewMessage decoded = WebviewMessage::fromWebview(map);
    if (decoded.body->type() == WebviewMessageContentTypeId::campaignBegin) {
        ref.notifier(appStateControllerProvider)
            .startNewCampaign(static_cast<const Campaign&>(*decoded.body));
        return;
    }
    const auto current = ref.read(appStateControllerProvider).currentCampaign;
    if (!current) {
        return; // no campaign runs: nothing to drive
    }
    ref.notifier(campaignProvider, *current).webviewMessage(*decoded.body);
}

} // namespace talvano
