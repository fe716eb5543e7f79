#include "talvano/state/missing_calls_notifier.h"

#include "parlokit/models/call_state.h"
#include "parlokit/providers/call_providers.h"
#include "platform/async/spawn.h"
#include "talvano/state/app_state_notifier.h"

#include <memory>

namespace talvano {

void MissingCallsNotifier::addMissing(const QString& callId) {
    if (_missing.contains(callId) || _seen.contains(callId)) {
        return;
    }
    _missing.insert(callId);
    setState(static_cast<int>(_missing.size()));
}

void MissingCallsNotifier::removeAllMissing() {
    _seen.unite(_missing);
    _missing.clear();
    setState(0);
}

const platform::NotifierProvider<MissingCallsNotifier> missingCallsProvider{
    "missingCallsProvider", [](platform::Ref&) { return std::make_unique<MissingCallsNotifier>(); }};

namespace {

bool hasEnded(parlokit::CallState state) {
    using S = parlokit::CallState;
    return state == S::over || state == S::hangup || state == S::busy || state == S::peerBusy ||
           state == S::failure;
}

} // namespace

const platform::Provider<bool> missedCallWatchProvider{
    "missedCallWatchProvider", [](platform::Ref& ref) {
        platform::Ref* r = &ref;
        // A call leaves the ringing set once its own state has changed: ended there means that
        // nobody answered it.
        auto onRinging = [r](const QStringList& before, const QStringList& now) {
            for (const QString& callId : before) {
                if (now.contains(callId)) {
                    continue;
                }
                try {
                    if (hasEnded(r->read(parlokit::callControllerProvider, callId).callState)) {
                        r->notifier(missingCallsProvider).addMissing(callId);
                    }
                } catch (...) {
                    platform::logFailure(r->logger(), QStringLiteral("missed calls"),
                                         std::current_exception());
                }
            }
        };
        // The engine's call sets exist once the engine runs, which may be after this first read.
        // Each start of the engine adds a listener; a call is counted once whoever sees it.
        ref.listen(
            appStateControllerProvider, [](const AppState& s) { return s.parloLoadStatus; },
            [r, onRinging](ParloLoadStatus, ParloLoadStatus now) {
                if (now != ParloLoadStatus::active) {
                    return;
                }
                try {
                    r->listen(
                        parlokit::appCallStateProvider,
                        [](const parlokit::AppCallState& s) { return s.incomingCalls; }, onRinging);
                } catch (...) {
                    platform::logFailure(r->logger(), QStringLiteral("missed calls"),
                                         std::current_exception());
                }
            },
            {.fireImmediately = true});
        return true;
    }};

} // namespace talvano
