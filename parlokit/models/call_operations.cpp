/*
 * Turns the operation and error enums into "Enum.member" text. The switches have no default, so a
 * compiler that warns about unhandled members can point out a new one; the return after each
 * switch gives a null string for a value outside the enum.
 */
#include "parlokit/models/call_operations.h"

namespace parlokit {

QString toString(CallEstablishedOperation operation) {
    switch (operation) {
    case CallEstablishedOperation::turnOnVideo:
        return QStringLiteral("CallEstablishedOperation.turnOnVideo");
    case CallEstablishedOperation::addToConference:
        return QStringLiteral("CallEstablishedOperation.addToConference");
    }
    return {};
}

QString toString(MediaNegotiationOperation operation) {
    switch (operation) {
    case MediaNegotiationOperation::turnOnVideo:
        return QStringLiteral("MediaNegotiationOperation.turnOnVideo");
    }
    return {};
}

QString toString(CallError error) {
    switch (error) {
    case CallError::videoReinviteError:
        return QStringLiteral("CallError.videoReinviteError");
    }
    return {};
}

} // namespace parlokit
