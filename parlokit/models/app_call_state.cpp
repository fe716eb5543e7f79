/*
 * Compares an engine state text with the five that end a call; an unknown or empty text counts as
 * not terminal.
 */
#include "parlokit/models/app_call_state.h"

namespace parlokit {

bool AppCallState::isTerminal(const QString& stateText) {
    return stateText == QLatin1String("OVER") || stateText == QLatin1String("FAILURE") ||
           stateText == QLatin1String("BUSY") || stateText == QLatin1String("PEER_BUSY") ||
           stateText == QLatin1String("HANGUP");
}

} // namespace parlokit
