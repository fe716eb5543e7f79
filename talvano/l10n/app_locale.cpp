/*
 * Builds the underscore-joined name of a locale from its codes.
 */
#include "talvano/l10n/app_locale.h"

namespace talvano {

// "zh", "Hant", "TW" gives "zh_Hant_TW"; without the country it gives just "zh", dropping the
// script.
QString AppLocale::name() const {
    if (countryCode.isEmpty()) {
        return languageCode;
    }
    QString result = languageCode;
    if (!scriptCode.isEmpty()) {
        result += QLatin1Char('_') + scriptCode;
    }
    return result + QLatin1Char('_') + countryCode;
}

} // namespace talvano
