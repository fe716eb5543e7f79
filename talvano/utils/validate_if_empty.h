#pragma once

#include "talvano/l10n/talvano_localizations.h"

#include <QString>

#include <optional>

namespace talvano {

// Nothing for a value of at least one character (blanks count); else the empty-field
// error for the label, lower-cased with its first character upper-cased.
std::optional<QString> validateIfEmpty(const std::optional<QString>& value, const QString& label,
                                       const TalvanoLocalizations& texts);

} // namespace talvano
