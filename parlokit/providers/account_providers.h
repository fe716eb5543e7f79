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
extern const platform::NotifierProvider<ConfRefNotifier> appConfStateProvider;

// One holder per account id, made on first read (it reads the account's details).
extern const platform::NotifierProviderFamily<SipAccountNotifier, QString> sipAccountControllerProvider;

// The device volume the engine last reported.
extern const platform::StateProvider<int> deviceVolumeProvider;

// The buddies subscribed here and the engine's presence listener; needs the engine client.
extern const platform::NotifierProvider<PresenceRefNotifier> appPresenceStateProvider;

// One holder per buddy address.
extern const platform::NotifierProviderFamily<BuddyNotifier, QString> buddyStateProvider;

} // namespace parlokit

PLATFORM_STATE_EXTERN(parlokit::AppConfState);
PLATFORM_STATE_EXTERN(parlokit::SipAccount);
