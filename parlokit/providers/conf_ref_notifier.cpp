/*
 * Keeps the list of engine accounts and passes configuration events on. The list is read from the
 * engine at the start and again on accountsChanged. Details and registration states go to the
 * account's own notifier when its id is in the list, the volume goes to deviceVolumeProvider, and
 * registration states and messages are also sent out on streams.
 */
#include "parlokit/providers/conf_ref_notifier.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"

#include <cmath>
#include <limits>

namespace parlokit {

namespace {

AppConfState initialConfState() {
    AppClientController::client(); // the engine must exist before its listener
    return AppConfState{ConfigurationController::getAccountList()};
}

} // namespace

ConfRefNotifier::ConfRefNotifier(platform::Ref& ref)
    : StateNotifier(initialConfState()), _ref(ref),
      _registerStatusStream(ref.logger(), QStringLiteral("register status")),
      _incomingMessageStream(ref.logger(), QStringLiteral("incoming messages")) {}

void ConfRefNotifier::addAccount(const StringMap& details) {
    // The engine comes first, so a failure there leaves the list as it was. A repeated call still
    // hands over the details, but the id is not listed twice.
    ConfigurationController::addAccount(details, fixedAccountId());
    QStringList accounts = state().sipAccounts;
    if (accounts.contains(fixedAccountId()))
        return;
    accounts.append(fixedAccountId());
    setState(AppConfState{accounts});
}

void ConfRefNotifier::volumeChanged(const QString&, double level) {
    // Cuts toward zero: 72.9 becomes 72 and -0.5 becomes 0.
    const double truncated = std::trunc(level);
    // The range must be checked before the cast, since converting a double that does not fit an
    // int is undefined. NaN would pass both comparisons, which is why isfinite is tested as well.
    if (!std::isfinite(truncated) || truncated < std::numeric_limits<int>::min() ||
        truncated > std::numeric_limits<int>::max())
        throw ArgumentError("volume level is not a finite number");
    _ref.notifier(deviceVolumeProvider).setState(static_cast<int>(truncated));
}

void ConfRefNotifier::accountsChanged() {
    // Replaces the whole list, so ids the engine no longer reports drop out.
    setState(AppConfState{ConfigurationController::getAccountList()});
}

void ConfRefNotifier::accountDetailsChanged(const QString& accountId, const StringMap& details) {
    // Reading the family would make a notifier for an unknown id, so only listed accounts are
    // passed on.
    if (state().sipAccounts.contains(accountId))
        _ref.notifier(sipAccountControllerProvider, accountId).updateDetails(details);
}

void ConfRefNotifier::registrationStateChanged(const QString& accountId, const QString& stateText, int,
                                               const QString&) {
    if (state().sipAccounts.contains(accountId))
        _ref.notifier(sipAccountControllerProvider, accountId).updateState(stateText);
    // Sent for unlisted accounts too; the entry carries the state text without the account id.
    _registerStatusStream.add(RegisterStatus{stateText});
}

void ConfRefNotifier::incomingAccountMessage(const QString&, const QString& peerUri, const QString&,
                                             const StringMap& body) {
    _incomingMessageStream.add(IncomingSipMessage{peerUri, body});
}

void ConfRefNotifier::getHardwareAudioFormat(void**) {
    // Throwing tells the caller that the array was not filled.
    throw NotImplementedError("getHardwareAudioFormat is not implemented");
}

} // namespace parlokit
