/*
 * Ties each account, volume and presence provider to the factory that builds its notifier or first
 * value. The factories that take ref pass it on to listeners that reach other providers, while the
 * two families hand over only their key.
 */
#include "parlokit/providers/account_providers.h"

namespace parlokit {

const platform::NotifierProvider<ConfRefNotifier> appConfStateProvider{
    "appConfStateProvider", [](platform::Ref& ref) { return std::make_unique<ConfRefNotifier>(ref); }};

const platform::NotifierProviderFamily<SipAccountNotifier, QString> sipAccountControllerProvider{
    "sipAccountControllerProvider",
    [](platform::Ref&, const QString& accountId) { return std::make_unique<SipAccountNotifier>(accountId); }};

// 100 stands until ConfRefNotifier::volumeChanged stores a level from the engine.
const platform::StateProvider<int> deviceVolumeProvider{"deviceVolumeProvider",
                                                        [](platform::Ref&) { return 100; }};

const platform::NotifierProvider<PresenceRefNotifier> appPresenceStateProvider{
    "appPresenceStateProvider",
    [](platform::Ref& ref) { return std::make_unique<PresenceRefNotifier>(ref); }};

const platform::NotifierProviderFamily<BuddyNotifier, QString> buddyStateProvider{
    "buddyStateProvider",
    [](platform::Ref&, const QString& uri) { return std::make_unique<BuddyNotifier>(uri); }};

} // namespace parlokit
