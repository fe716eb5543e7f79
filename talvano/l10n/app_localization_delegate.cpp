/*
 * Holds the list of offered languages and checks a requested locale against it.
 */
#include "talvano/l10n/app_localization_delegate.h"

namespace talvano {

QList<AppLocale> AppLocalizationDelegate::supportedLocales() {
    return {AppLocale{QStringLiteral("en"), {}, {}}, AppLocale{QStringLiteral("ru"), {}, {}}};
}

// Reads supportedLocales(), so a language added there is accepted here too. The comparison is
// case-sensitive: "EN" does not match.
bool AppLocalizationDelegate::isSupported(const AppLocale& locale) {
    for (const AppLocale& supported : supportedLocales()) {
        if (locale.languageCode == supported.languageCode) {
            return true;
        }
    }
    return false;
}

} // namespace talvano
