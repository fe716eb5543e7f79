#pragma once

#include "talvano/l10n/app_locale.h"
#include "talvano/l10n/talvano_localizations.h"

#include <QList>

namespace talvano {

// What a window's localisation scope asks about locales: which it offers and
// whether it can load one. Stateless.
class AppLocalizationDelegate {
public:
    // "en", then "ru", neither with a country.
    static QList<AppLocale> supportedLocales();
    // True when the language code is "en" or "ru"; script and country play no part.
    static bool isSupported(const AppLocale& locale);
    static TalvanoLocalizations& load(TalvanoLocalizations& localizations, const AppLocale& locale) {
        return localizations.load(locale);
    }
    // The scope loads again only when its locale changes.
    static constexpr bool shouldReload() { return false; }
};

} // namespace talvano
