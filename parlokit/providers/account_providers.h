#pragma once

#include "parlokit/providers/buddy_notifier.h"
#include "parlokit/providers/conf_ref_notifier.h"
#include "parlokit/providers/presence_ref_notifier.h"
#include "parlokit/providers/sip_account_notifier.h"

#include "platform/state/state.h"

#include <QString>

#include <memory>

namespace parlokit {

// The engine's account list and configuration listener; needs the engine client.
inline const platform::NotifierProvider<ConfRefNotifier> appConfStateProvider{
    "appConfStateProvider", [](platform::Ref& ref) { return std::make_unique<ConfRefNotifier>(ref); }};

// One holder per account id, made on first read (it reads the account's details).
inline const platform::NotifierProviderFamily<SipAccountNotifier, QString> sipAccountControllerProvider{
    "sipAccountControllerProvider",
    [](platform::Ref&, const QString& accountId) { return std::make_unique<SipAccountNotifier>(accountId); }};

// The device volume the engine last reported.
inline const platform::StateProvider<int> deviceVolumeProvider{"deviceVolumeProvider",
                                                               [](platform::Ref&) { return 100; }};

// The buddies subscribed here and the engine's presence listener; needs the engine client.
inline const platform::NotifierProvider<PresenceRefNotifier> appPresenceStateProvider{
    "appPresenceStateProvider",
    [](platform::Ref& ref) { return std::make_unique<PresenceRefNotifier>(ref); }};

// One holder per buddy address.
inline const platform::NotifierProviderFamily<BuddyNotifier, QString> buddyStateProvider{
    "buddyStateProvider",
    [](platform::Ref&, const QString& uri) { return std::make_unique<BuddyNotifier>(uri); }};

} // namespace parlokit
