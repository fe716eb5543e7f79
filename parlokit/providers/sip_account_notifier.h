#pragma once

#include "parlokit/models/sip_account.h"

#include "platform/state/state_notifier.h"

#include <QString>

namespace parlokit {

// One engine account: starts "UNREGISTERED" with the engine's details of the account.
class SipAccountNotifier : public platform::StateNotifier<SipAccount> {
public:
    explicit SipAccountNotifier(const QString& accountId);

    void updateState(const QString& stateText);
    void updateDetails(const StringMap& details);
};

} // namespace parlokit
