#pragma once

#include "talvano/state/webview/web_view_state_notifier.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace talvano {

// The user's personal-account page: opened with the PBX token, the source and the target
// of the page messages.
class WebViewAccountStateNotifier : public WebViewStateNotifier {
public:
    explicit WebViewAccountStateNotifier(platform::Ref& ref);

    QCoro::Task<void> initialize() override;
    QCoro::Task<void> refresh(bool clear) override;
    QString toString() const override;

protected:
    QCoro::Task<void> reloadPage() override;
};

} // namespace talvano
