/*
 * Gives a form field its error text when the value is missing or empty.
 */
#include "talvano/utils/validate_if_empty.h"

namespace talvano {

std::optional<QString> validateIfEmpty(const std::optional<QString>& value, const QString& label,
                                       const TalvanoLocalizations& texts) {
    if (value && !value->isEmpty()) {
        return std::nullopt;
    }
    QString text = texts.emptyError(label).toLower();
    // Indexing an empty translation would be out of range.
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

} // namespace talvano
