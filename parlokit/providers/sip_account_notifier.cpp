/*
 * Keeps the state text and the details of one account together as a single value. The first value
 * is passed to the base class constructor, and each update replaces one half and carries the other
 * over from the current state, so neither loses what the other set.
 */
#include "parlokit/providers/sip_account_notifier.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/configuration_controller.h"

namespace parlokit {

namespace {

SipAccount initialAccount(const QString& accountId) {
    AppClientController::client(); // the engine must exist before any state of it
    return SipAccount{QStringLiteral("UNREGISTERED"), ConfigurationController::getAccountDetails(accountId)};
}

} // namespace

SipAccountNotifier::SipAccountNotifier(const QString& accountId) : StateNotifier(initialAccount(accountId)) {}

void SipAccountNotifier::updateState(const QString& stateText) {
    setState(SipAccount{stateText, state().details});
}

void SipAccountNotifier::updateDetails(const StringMap& details) {
    setState(SipAccount{state().state, details});
}

} // namespace parlokit
