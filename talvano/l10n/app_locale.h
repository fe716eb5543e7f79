#pragma once

#include <QString>

namespace talvano {

// A locale as the windows ask for it: a language code with optional script and
// country codes. Kept apart from QLocale, which cannot hold a language without a
// country and so would turn "en" into "en_US".
struct AppLocale {
    QString languageCode;
    QString scriptCode;
    QString countryCode;

    // The name a load starts from: the language alone when there is no country,
    // else language, script (when set) and country joined by "_".
    QString name() const;

    bool operator==(const AppLocale&) const = default;
};

} // namespace talvano
