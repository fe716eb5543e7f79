/*
 * Ties the call, conference and call set providers to their factories. The id given to a family is
 * both its key and the notifier's argument, so reads with the same id share one holder.
 * CallRefNotifier routes engine events through the two families.
 */
#include "parlokit/providers/call_providers.h"

namespace parlokit {

const platform::NotifierProviderFamily<SingleCallNotifier, QString> callControllerProvider{
    "callControllerProvider", [](platform::Ref& ref, const QString& callId) {
        return std::make_unique<SingleCallNotifier>(ref, callId);
    }};

const platform::NotifierProviderFamily<ConferenceStateNotifier, QString> conferenceControllerProvider{
    "conferenceControllerProvider", [](platform::Ref& ref, const QString& confId) {
        return std::make_unique<ConferenceStateNotifier>(ref, confId);
    }};

const platform::NotifierProvider<CallRefNotifier> appCallStateProvider{
    "appCallStateProvider", [](platform::Ref& ref) { return std::make_unique<CallRefNotifier>(ref); }};

} // namespace parlokit
