/*
 * Picks one call out of the engine's active set and acts on it. The search walks the active ids in
 * order, reads each call and returns the first whose state and direction are both in the given
 * lists. The public functions differ in the lists they pass and in what they do with the match:
 * return its id, accept it, or hang it up. Without a match they return an empty result or false,
 * and nothing is sent to the engine.
 */
#include "talvano/pages/root/find_call_id.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/providers/call_providers.h"

#include "platform/async/spawn.h"

#include <algorithm>

namespace talvano {

namespace {

template <class T> bool listed(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::optional<parlokit::Call> findCall(platform::ProviderContainer& container,
                                       const std::vector<parlokit::CallState>& states,
                                       const std::vector<parlokit::CallType>& directions) {
    // Before the engine's client exists there is no call to find, and reading the holder would fail.
    if (!container.contains(parlokit::appCallStateProvider)) {
        return std::nullopt;
    }
    // A copy of the id list, so the walk does not depend on the holder staying unchanged while
    // calls are read.
    const auto active = container.read(parlokit::appCallStateProvider).activeCalls;
    for (const QString& id : active) {
        std::optional<parlokit::Call> call;
        // A call the engine no longer lists is skipped, not an error for the key press.
        platform::guarded(container.logger(), QStringLiteral("reading call ") + id,
                          [&] { call = container.read(parlokit::callControllerProvider, id); });
        // The call is still empty here when the guarded read failed, so it has to be tested before
        // its fields are used.
        if (call && listed(states, call->callState) && listed(directions, call->callType)) {
            return call;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> findCallId(platform::ProviderContainer& container,
                                  const std::vector<parlokit::CallState>& states,
                                  const std::vector<parlokit::CallType>& directions) {
    const auto call = findCall(container, states, directions);
    return call ? std::optional<QString>(call->callId) : std::nullopt;
}

bool answerRingingCall(platform::ProviderContainer& container) {
    using parlokit::CallState;
    // The ringing state can belong to an outgoing call too, so the direction list is what keeps
    // Enter from accepting a call the user is placing.
    const auto call =
        findCall(container, {CallState::incoming, CallState::ringing}, {parlokit::CallType::incoming});
    if (!call) {
        return false;
    }
    return parlokit::CallController::acceptWithMedia(
        call->accountId, call->callId,
        parlokit::CallController::currentMediaList(call->accountId, call->callId));
}

bool hangUpCurrentCall(platform::ProviderContainer& container) {
    using parlokit::CallState;
    // The order of the states gives no priority; the order of the active set decides. With a held
    // call listed first and a talking one second, the held call is hung up.
    const auto call = findCall(container,
                               {CallState::current, CallState::connecting, CallState::hold, CallState::unhold,
                                CallState::incoming, CallState::ringing},
                               {parlokit::CallType::incoming, parlokit::CallType::outgoing});
    if (!call) {
        return false;
    }
    return parlokit::CallController::hangUp(call->accountId, call->callId);
}

} // namespace talvano
