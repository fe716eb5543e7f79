#pragma once

#include "platform/async/timer.h"
#include "talvano/state/webview/operator_card_failure.h"
#include "talvano/state/webview/web_view_state_notifier.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace talvano {

// The operator card page of the domain's card service. Kind 1 signs in by posting a form
// with the credential digest; any other kind opens the address with the authentication
// service's token.
class WebViewCardStateNotifier : public WebViewStateNotifier {
public:
    explicit WebViewCardStateNotifier(platform::Ref& ref);

    QCoro::Task<void> initialize() override;
    QCoro::Task<void> refresh(bool clear) override;
    QString toString() const override;

    // The page that posts the sign-in form to the card's address; none when that address
    // is not https, as the digest must not travel in clear.
    std::optional<QString> initGateWayTo112() const;

    std::int64_t s112Type() const { return _s112Type; }

    // Waits for ".hero-panel" and then tells the application that the card is ready.
    static const QString readyScript;
    // How long an operator waits for the card after signing in before the panel lets him
    // work without it.
    static constexpr std::chrono::seconds readyDeadline{10};

protected:
    QCoro::Task<void> reloadPage() override;
    void traceCookies(const QString& line) const override;

private:
    void listenToMessages();
    void listenToLoading();
    void listenToDomainSettings();
    void listenToBrowserEvents();
    QCoro::Task<void> domainSettingsChanged(bool clear, bool loading, bool carriesSettings,
                                            std::int64_t s112Type, QString s112Url);
    QCoro::Task<void> loadGatewayPage();
    QCoro::Task<void> createBrowser();
    void listenToSession();
    void cardReady();
    // Tells the panel why the card cannot be shown, unless it is shown already.
    void fail(OperatorCardFailure failure);

    std::int64_t _s112Type = 0;
    platform::Timer _readyWait;
};

} // namespace talvano
