/*
 * Leads from a state's text to a UserState, and from there to a localized label and to a colour
 * with an optional icon path. The functions keep no state and do not call each other, so a caller
 * chains them. Text that is missing or not in the table becomes offline, and offline shares its
 * label and faded colour with the states that have none of their own.
 */
#include "talvano/utils/user_state_helpers.h"

namespace talvano {

using pbxrest::UserState;

QString userStateToString(UserState state, const TalvanoLocalizations& texts) {
    switch (state) {
    case UserState::online:
        return texts.userStateOnline();
    case UserState::opAlerting:
        return texts.userStateAlerting();
    case UserState::opTalking:
    case UserState::opConnected:
        return texts.userStateTalking();
    case UserState::opAftercall:
        return texts.userStateAftercall();
    case UserState::opBreak:
        return texts.userStateBreak();
    case UserState::opAway:
        return texts.userStateAway();
    case UserState::opOutbound:
        return texts.userStateOutbound();
    case UserState::offline:
    case UserState::swaggerGeneratedUnknown:
        // Leaves the switch for the shared offline text, which also serves a value that no case
        // lists.
        break;
    }
    return texts.userStateOffline();
}

UserState stringToUserState(const std::optional<QString>& text) {
    if (!text) {
        return UserState::offline;
    }
    const QString lower = text->toLower();
    struct Entry {
        const char* text;
        UserState state;
    };
    // Entries are compared with the lower-cased text in full; "away" and "busy" join "op_away", so
    // "Busy" gives opAway.
    static constexpr Entry table[] = {
        {"offline", UserState::offline},
        {"op_alerting", UserState::opAlerting},
        {"op_talking", UserState::opTalking},
        {"op_aftercall", UserState::opAftercall},
        {"op_connected", UserState::opConnected},
        {"op_break", UserState::opBreak},
        {"op_away", UserState::opAway},
        {"away", UserState::opAway},
        {"busy", UserState::opAway},
        {"op_outbound", UserState::opOutbound},
        {"online", UserState::online},
    };
    for (const Entry& entry : table) {
        if (lower == QLatin1String(entry.text)) {
            return entry.state;
        }
    }
    return UserState::offline;
}

UserStateDecor userStateDecor(UserState state, bool isOperator, Design design) {
    const bool korvel = design == Design::korvel;
    // The first colour is for the korvel design, the second for any other.
    const auto pick = [korvel](QRgb k, QRgb v) { return QColor::fromRgba(korvel ? k : v); };
    const QColor green = pick(0xFF69E0A0, 0xFF32C832);
    const QColor blue = pick(0xFF0068B4, 0xFF527EDB);
    const QColor red = pick(0xFFF86167, 0xFFCD3C14);
    const QColor orange = pick(0xFFFFA556, 0xFFFF7900);
    // Operators differ from other users in this colour alone; the after-call, break, away and
    // outbound colours ignore isOperator.
    const QColor online = isOperator ? green : blue;
    const auto icon = [](const char* name) {
        // The folder does not depend on the design: "status_op_break.svg" becomes
        // "assets/korvel/x16x16/status_op_break.svg" in each.
        return std::optional<QString>(QStringLiteral("assets/korvel/x16x16/") + QLatin1String(name));
    };
    switch (state) {
    case UserState::online:
        return {online, std::nullopt};
    case UserState::opAlerting:
        return {online, icon("status_op_alerting.svg")};
    case UserState::opTalking:
        return {online, icon("status_op_talking.svg")};
    case UserState::opAftercall:
        return {green, icon("status_op_aftercall.svg")};
    case UserState::opConnected:
        return {online, icon("status_op_connected.svg")};
    case UserState::opBreak:
        return {red, icon("status_op_break.svg")};
    case UserState::opAway:
        return {orange, icon("status_op_away.svg")};
    case UserState::opOutbound:
        return {red, icon("status_op_away.svg")};
    case UserState::offline:
    case UserState::swaggerGeneratedUnknown:
        break;
    }
    QColor faded = blue;
    // An alpha of 0.25 tells these states from a non-operator who is online, whose colour is the
    // same blue at full opacity.
    faded.setAlphaF(0.25f);
    return {faded, std::nullopt};
}

} // namespace talvano
