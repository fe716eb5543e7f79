#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/async/timer.h"
#include "platform/state/state.h"
#include "talvano/models/webview/webview_message_contents.h"
#include "talvano/state/campaign/campaign_state.h"

#include <QString>

#include <chrono>

namespace talvano {

// One outbound campaign the account page runs with the operator: the operator's presence,
// the page's start answer and the call of each client it hands over. UI thread only.
class CampaignNotifier : public platform::StateNotifier<CampaignState> {
public:
    // The start's answer to the page and the campaign's end wait this long, so that the
    // presence change has reached the PBX before the page or the home screen goes on.
    static constexpr std::chrono::milliseconds settleTime{1100};

    CampaignNotifier(platform::Ref& ref, Campaign campaign);

    // Starts the campaign: presence "op_outbound", then after the settle time the page is
    // told and the campaign waits for its first client.
    void init();
    void idle();
    // Calls the client; only while idle, otherwise the client is ignored.
    void initiateCall(const CampaignClientCall& client);
    // Presence "op_break", then after the settle time the campaign is no longer current.
    void finish();
    // The session ends under the campaign: it is over at once, nothing is published and
    // nothing waits.
    void endWithSession();
    // A message of the page for the running campaign: an end finishes it (whatever its id),
    // a client is called, anything else is ignored.
    void webviewMessage(const WebviewMessageContents& contents);
    // Runs window.postMessage(text) in the personal-account page, without waiting.
    void postJsToAccountWebview(const QString& text);
    // The state's description in the window's language.
    QString getStateDesc() const;

    const Campaign campaign;

private:
    platform::Ref& _ref;
    // Cancelled with the notifier: no step runs for a container that is gone.
    platform::Timer _startWait;
    platform::Timer _finishWait;
};

} // namespace talvano
