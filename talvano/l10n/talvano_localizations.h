#pragma once

#include "talvano/l10n/app_locale.h"
#include "talvano/l10n/message_argument.h"
#include "talvano/l10n/message_catalogue.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace talvano {

// The texts of one application instance (one per window). Every accessor returns
// its message in the locale of the instance's last load, so a reference taken
// before a language change shows the new language afterwards. Before the first
// load, and for a locale without a catalogue, the texts are English.
class TalvanoLocalizations {
public:
    // Which language rule a window follows.
    enum class Window {
        main,      // the language code of the "lang" setting, else the system's language
        secondary, // chat and file-transfer windows: always Russian
    };

    TalvanoLocalizations() = default;
    TalvanoLocalizations(const TalvanoLocalizations&) = delete;
    TalvanoLocalizations& operator=(const TalvanoLocalizations&) = delete;

    // Initialises the catalogue for the locale (once per locale) and makes the
    // locale current; a locale the program has no catalogue for leaves English texts.
    TalvanoLocalizations& load(const AppLocale& locale);

    // The locale a window runs in. langCode is the main window's language code,
    // systemLocaleName e.g. "ru_RU"; the main window falls back to its part before "_".
    static AppLocale windowLocale(Window window, const std::optional<QString>& langCode,
                                  const QString& systemLocaleName);
    // Loads the window's locale; the shell calls it on every build of a window's root.
    TalvanoLocalizations& forWindow(Window window, const std::optional<QString>& langCode,
                                    const QString& systemLocaleName = QLocale::system().name());

    // The current locale name ("ru", "en_US", …), also used to format dates.
    const QString& localeName() const { return _catalogue.defaultLocale(); }
    const MessageCatalogue& catalogue() const { return _catalogue; }
    // dateTime in an ICU pattern such as "dd MMM yyyy HH:mm", month names of the current locale.
    QString formatDate(const QDateTime& dateTime, const QString& pattern) const {
        return _catalogue.formatDate(dateTime, pattern);
    }

    // One accessor per entry of the list; its catalogue key is its name.
#define TALVANO_TEXT(name) QString name() const;
#define TALVANO_MESSAGE1(name, T1, a1) QString name(T1 a1) const;
#define TALVANO_MESSAGE2(name, T1, a1, T2, a2) QString name(T1 a1, T2 a2) const;
#define TALVANO_MESSAGE3(name, T1, a1, T2, a2, T3, a3) QString name(T1 a1, T2 a2, T3 a3) const;
#include "talvano/l10n/localization_keys.def"

private:
    MessageCatalogue _catalogue;
};

} // namespace talvano
