#include "talvano/state/campaign/campaign_notifier.h"

#include "platform/async/spawn.h"
#include "talvano/models/webview/campaign_ended.h"
#include "talvano/models/webview/campaign_started.h"
#include "talvano/models/webview/webview_message.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/webview/webview_providers.h"

#include <memory>

namespace talvano {

namespace {

// Holds the controller until its script has run, even if the page goes meanwhile.
QCoro::Task<void> runScript(std::shared_ptr<webpane::CefWebviewController> controller, QString script) {
    co_await controller->executeJavaScript(std::move(script));
}

} // namespace

CampaignNotifier::CampaignNotifier(platform::Ref& ref, Campaign campaign)
    : StateNotifier(CampaignState::init(campaign)), campaign(std::move(campaign)), _ref(ref) {}

void CampaignNotifier::init() {
    _finishWait.cancel();
    setState(CampaignState::init(campaign));
    _ref.notifier(appStateControllerProvider)
        .updatePresence(AppPresence{QStringLiteral("op_outbound"), nullptr});
    _startWait = _ref.timers().oneShot(settleTime, [this] {
        // An end during the wait wins: the page is not told of a campaign that is over.
        if (state().kind() == CampaignState::Kind::finished) {
            return;
        }
        const auto started = std::make_shared<const CampaignStarted>(campaign.id);
        // toWebview gives the whole script; the page receives the message object itself.
        const nlohmann::ordered_json message{{"type", wireName(started->type())},
                                             {"message", started->toJson()}};
        postJsToAccountWebview(QString::fromStdString(message.dump()));
        idle();
    });
}

void CampaignNotifier::idle() {
    setState(CampaignState::idle(campaign));
}

void CampaignNotifier::initiateCall(const CampaignClientCall& client) {
    if (state().kind() != CampaignState::Kind::idle) {
        return;
    }
    setState(CampaignState::calling(campaign, client));
    CallDetails details;
    details.contact = Contact::unknown(client.name);
    details.contact.contactType = ContactType::domainUsers;
    details.number = CallNumber{CallNumberType::sip, client.getAor(_ref.read(domainProvider).domainName)};
    details.forCurrentCampaign = true;
    details.forTransfer = false;
    details.fromCard = false;
    // A refused call (the user's own number) leaves the state calling; no screen, no alert.
    (void)_ref.notifier(appStateControllerProvider).placeCall(details);
}

void CampaignNotifier::finish() {
    _startWait.cancel();
    _ref.notifier(appStateControllerProvider)
        .updatePresence(AppPresence{QStringLiteral("op_break"), nullptr});
    setState(CampaignState::finished(campaign));
    _finishWait = _ref.timers().oneShot(
        settleTime, [this] { _ref.notifier(appStateControllerProvider).finishCampaign(campaign); });
}

void CampaignNotifier::endWithSession() {
    _startWait.cancel();
    _finishWait.cancel();
    setState(CampaignState::finished(campaign));
}

void CampaignNotifier::webviewMessage(const WebviewMessageContents& contents) {
    switch (contents.type()) {
    case WebviewMessageContentTypeId::campaignEnded:
        finish();
        break;
    case WebviewMessageContentTypeId::campaignClientCallBegin:
        initiateCall(static_cast<const CampaignClientCall&>(contents));
        break;
    default:
        break;
    }
}

void CampaignNotifier::postJsToAccountWebview(const QString& text) {
    const auto id = _ref.notifier(webviewIdsProvider, WebviewUrlType::account).getFirst();
    if (!id) {
        return;
    }
    const auto controller = _ref.read(webviewStateProvider, *id).controller;
    platform::spawn(runScript(controller, QStringLiteral("window.postMessage(") + text + QLatin1Char(')')),
                    _ref.logger(), QStringLiteral("campaign message to the account page"));
}

QString CampaignNotifier::getStateDesc() const {
    const auto texts = _ref.read(localizationsProvider);
    switch (state().kind()) {
    case CampaignState::Kind::init:
        return texts->campaignLoading();
    case CampaignState::Kind::idle:
        return texts->campaignWaitingForUserAction();
    case CampaignState::Kind::calling:
        return texts->campaignCallingUsername(state().currentClient() ? state().currentClient()->name
                                                                      : QString());
    case CampaignState::Kind::afterCall:
        return texts->campaignFillingCallResult();
    case CampaignState::Kind::finished:
        return texts->campaignFinished();
    case CampaignState::Kind::error:
        return texts->campaignError();
    }
    return {};
}

} // namespace talvano
