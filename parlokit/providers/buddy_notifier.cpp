#include "parlokit/providers/buddy_notifier.h"

namespace parlokit {

BuddyNotifier::BuddyNotifier(const QString& uri) : StateNotifier(BuddyState{.uri = uri}) {}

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
