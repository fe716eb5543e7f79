#pragma once

#include "parlokit/providers/call_ref_notifier.h"
#include "parlokit/providers/conference_state_notifier.h"
#include "parlokit/providers/single_call_notifier.h"

#include "platform/state/state.h"

#include <QString>

#include <memory>

namespace parlokit {

// One state holder per call id, made on first read and kept for the process.
extern const platform::NotifierProviderFamily<SingleCallNotifier, QString> callControllerProvider;

// One state holder per conference id, made on first read and kept for the process.
extern const platform::NotifierProviderFamily<ConferenceStateNotifier, QString> conferenceControllerProvider;

// The application's call sets and the engine's call listener; needs the engine client.
extern const platform::NotifierProvider<CallRefNotifier> appCallStateProvider;

} // namespace parlokit

PLATFORM_STATE_EXTERN(parlokit::AppCallState);
PLATFORM_STATE_EXTERN(parlokit::Call);
PLATFORM_STATE_EXTERN(parlokit::ConferenceState);
