/*
 * Gives each layout its "ConferenceLayout.member" text; a number cast to the enum that is not 0, 1
 * or 2 gives a null string.
 */
#include "parlokit/models/conference_layout.h"

namespace parlokit {

QString toString(ConferenceLayout layout) {
    switch (layout) {
    case ConferenceLayout::grid:
        return QStringLiteral("ConferenceLayout.grid");
    case ConferenceLayout::oneBigWithSmall:
        return QStringLiteral("ConferenceLayout.oneBigWithSmall");
    case ConferenceLayout::oneBig:
        return QStringLiteral("ConferenceLayout.oneBig");
    }
    return {};
}

} // namespace parlokit
