#include "talvano/state/missing_calls_notifier.h"

#include "parlokit/models/call_state.h"
#include "parlokit/providers/call_providers.h"
#include "platform/async/spawn.h"

#include <memory>
#include <set>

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
        parlokit::CallRefNotifier* calls = nullptr;
        try {
            calls = &ref.notifier(parlokit::appCallStateProvider);
        } catch (...) {
            ref.logger().debug(QStringLiteral("missed calls: no engine, nothing counted"));
            return false;
        }
        // Calls that talked at some point, and calls already decided.
        auto answered = std::make_shared<std::set<QString>>();
        auto decided = std::make_shared<std::set<QString>>();
        auto subscription = std::make_shared<platform::Subscription>();
        platform::Ref* r = &ref;
        *subscription = calls->incomingCallStream().listen([r, answered, decided](const QStringList& event) {
            if (event.isEmpty() || event[0].isEmpty()) {
                return;
            }
            const QString callId = event[0];
            try {
                r->listen(parlokit::callControllerProvider(callId),
                          [r, callId, answered, decided](const parlokit::Call&, const parlokit::Call& now) {
                              if (decided->count(callId)) {
                                  return;
                              }
                              if (parlokit::isTalking(now.callState)) {
                                  answered->insert(callId);
                              } else if (hasEnded(now.callState)) {
                                  decided->insert(callId);
                                  if (!answered->count(callId)) {
                                      r->notifier(missingCallsProvider).addMissing(callId);
                                  }
                              }
                          });
            } catch (...) {
                platform::logFailure(r->logger(), QStringLiteral("missed calls"), std::current_exception());
            }
        });
        ref.onDispose([subscription] { subscription->cancel(); });
        return true;
    }};

} // namespace talvano
