#pragma once

#include "talvano/l10n/message_lookup.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace talvano {

// The message-catalogue run time of one application instance: which catalogues
// are initialised, the default locale that lookups and date formatting use, and
// the lookups themselves. Nothing here is shared between instances; everything is
// used on the instance's UI thread only.
class MessageCatalogue {
public:
    // The default locale before the first load.
    static inline const QString initialLocale = QStringLiteral("en_US");

    // "C" becomes "en_ISO"; names shorter than five characters stay as they are;
    // "xx-yy" and "xx_yy" become "xx_YY" (the rest upper-cased only when it has at
    // most three characters); anything else stays as it is.
    static QString canonicalizedLocale(const QString& name);
    // The first two characters in lower case.
    static QString shortLocale(const QString& name);
    // Names of the locales the program carries catalogues for: "en", "ru".
    static const QStringList& availableLocales();
    // Inserts args at {0}, {1}, {2}; a placeholder without an argument stays as it
    // is. One pass, so text inside an argument is never substituted again.
    static QString substitute(const QString& pattern, const QStringList& args);

    // Makes the catalogue for localeName available to lookups; false when neither
    // the name, its canonical form nor its short form is a locale of the program.
    bool initializeMessages(const QString& localeName);

    // Whether ICU reads the name as a locale: printable ASCII that ICU does not mark bogus.
    static bool isUsableLocaleName(const QString& name);
    // The locale for a name ICU cannot read whose language has no catalogue: English.
    static inline const QString fallbackLocale = QStringLiteral("en");

    const QString& defaultLocale() const { return _defaultLocale; }
    // A name ICU cannot read (a damaged setting, an odd platform locale) becomes its short form
    // when that is a locale of ours, else fallbackLocale, so no formatter ever gets one.
    void setDefaultLocale(const QString& localeName);

    // The message of the current locale with args inserted; the English message
    // when the current locale has no catalogue or the key is missing there.
    QString message(const QString& key, const QStringList& args = {}) const;
    // The plural form for count: the zero form for 0 when there is one, the one
    // form for 1, else the form of count's plural category in the current locale
    // (the other form when the message lacks that category).
    QString plural(const QString& key, qint64 count) const;
    // dateTime in an ICU date pattern, with month and day names of the current
    // locale, in the date-time's own wall-clock time.
    QString formatDate(const QDateTime& dateTime, const QString& pattern) const;

private:
    std::shared_ptr<const MessageLookup> _load(const QString& localeName) const;
    const MessageLookup* _current() const;
    const MessageLookup::Message* _find(const QString& key) const;
    QString _pluralCategory(qint64 count) const;

    QString _defaultLocale = initialLocale;
    // Parsed catalogues, each parsed once for this instance.
    mutable std::map<QString, std::shared_ptr<const MessageLookup>> _parsed;
    // Locale name (and canonical form) to catalogue; absent until the first
    // successful initialisation.
    std::optional<std::map<QString, std::shared_ptr<const MessageLookup>>> _registry;
    mutable std::optional<QString> _cachedFor;
    mutable const MessageLookup* _cached = nullptr;
};

} // namespace talvano
