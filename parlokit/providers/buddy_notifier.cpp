/*
 * Holds one buddy's presence and changes it by copying the current state, setting one field and
 * storing the copy, so the other fields carry over.
 */
#include "parlokit/providers/buddy_notifier.h"

#include "parlokit/bindings/app_client_controller.h"

namespace parlokit {

namespace {

BuddyState initialBuddy(const QString& uri) {
    AppClientController::client(); // the engine must exist before any state of it
    return BuddyState{.uri = uri};
}

} // namespace

// initialBuddy runs before the base is built, so if the client call throws, no notifier comes into
// being.
BuddyNotifier::BuddyNotifier(const QString& uri) : StateNotifier(initialBuddy(uri)) {}

void BuddyNotifier::updateSubState(int subState) {
    BuddyState next = state();
    next.subState = subState;
    setState(std::move(next));
}

void BuddyNotifier::changeActiveState(bool active) {
    BuddyState next = state();
    next.active = active;
    setState(std::move(next));
}

void BuddyNotifier::updateState(const QString& note) {
    BuddyState next = state();
    next.state = note;
    setState(std::move(next));
}

} // namespace parlokit
