#pragma once

#include "parlokit/providers/call_ref_notifier.h"
#include "parlokit/providers/conference_state_notifier.h"
#include "parlokit/providers/single_call_notifier.h"

#include "platform/state/state.h"

#include <QString>

#include <memory>

namespace parlokit {

// One state holder per call id, made on first read and kept for the process.
inline const platform::NotifierProviderFamily<SingleCallNotifier, QString> callControllerProvider{
    "callControllerProvider", [](platform::Ref& ref, const QString& callId) {
        return std::make_unique<SingleCallNotifier>(ref, callId);
    }};

// One state holder per conference id, made on first read and kept for the process.
inline const platform::NotifierProviderFamily<ConferenceStateNotifier, QString> conferenceControllerProvider{
    "conferenceControllerProvider", [](platform::Ref& ref, const QString& confId) {
        return std::make_unique<ConferenceStateNotifier>(ref, confId);
    }};

// The application's call sets and the engine's call listener; needs the engine client.
inline const platform::NotifierProvider<CallRefNotifier> appCallStateProvider{
    "appCallStateProvider", [](platform::Ref& ref) { return std::make_unique<CallRefNotifier>(ref); }};

} // namespace parlokit
