#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QSet>
#include <QString>

namespace talvano {

// The missed-call count: incoming calls that ended without being answered and that the
// missed tab has not shown since.
class MissingCallsNotifier : public platform::StateNotifier<int> {
public:
    MissingCallsNotifier() : StateNotifier(0) {}

    // One more missed call, unless this call was counted or seen before.
    void addMissing(const QString& callId);
    // Every missed call counts as seen; the count is 0.
    void removeAllMissing();

    const QSet<QString>& missing() const { return _missing; }
    const QSet<QString>& seen() const { return _seen; }

private:
    QSet<QString> _missing;
    QSet<QString> _seen;
};

extern const platform::NotifierProvider<MissingCallsNotifier> missingCallsProvider;

// Counts the engine's incoming calls that end unanswered into missingCallsProvider, from its
// first read on (the engine must be running; without it this counts nothing).
extern const platform::Provider<bool> missedCallWatchProvider;

} // namespace talvano
