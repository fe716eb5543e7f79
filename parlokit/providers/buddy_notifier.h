#pragma once

#include "parlokit/models/buddy_state.h"

#include "platform/state/state_notifier.h"

#include <QString>

namespace parlokit {

// Presence of one buddy address; each operation replaces one field.
class BuddyNotifier : public platform::StateNotifier<BuddyState> {
public:
    explicit BuddyNotifier(const QString& uri);

    void updateSubState(int subState);
    void changeActiveState(bool active);
    void updateState(const QString& note);
};

} // namespace parlokit
