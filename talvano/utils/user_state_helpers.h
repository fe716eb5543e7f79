#pragma once

#include "pbxrest/vats_api/enums.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/styles/design.h"

#include <QColor>
#include <QString>

#include <optional>

namespace talvano {

// The display name of a PBX user state.
QString userStateToString(pbxrest::UserState state, const TalvanoLocalizations& texts);

// A presence text (any case) as a PBX user state; offline for anything unknown.
pbxrest::UserState stringToUserState(const std::optional<QString>& text);

// The colour of a contact's user glyph and the status icon drawn beside it.
struct UserStateDecor {
    QColor color;
    std::optional<QString> icon; // asset path

    bool operator==(const UserStateDecor&) const = default;
};

UserStateDecor userStateDecor(pbxrest::UserState state, bool isOperator, Design design);

} // namespace talvano
