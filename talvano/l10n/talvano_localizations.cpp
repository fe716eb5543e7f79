/*
 * Selects the locale of a window and defines the text accessors. windowLocale decides the
 * language, load passes it to the catalogue, and the accessors look up their own names there at
 * the moment of the call. The accessors are generated from the list in localization_keys.def,
 * which the header expands with other macros for the declarations, so a new entry gets both.
 */
#include "talvano/l10n/talvano_localizations.h"

namespace talvano {

using namespace Qt::Literals::StringLiterals;

namespace {

// Integers go in as plain decimal digits, texts unchanged.
QString argumentText(const QString& text) {
    return text;
}
QString argumentText(const MessageArgument& argument) {
    return argument.text();
}
// A plain int would choose this overload too, since a standard conversion ranks above the one to
// MessageArgument.
QString argumentText(qint64 number) {
    return QString::number(number);
}

} // namespace

TalvanoLocalizations& TalvanoLocalizations::load(const AppLocale& locale) {
    const QString localeName = MessageCatalogue::canonicalizedLocale(locale.name());
    // A locale without a catalogue still becomes current: its texts are the English defaults.
    _catalogue.initializeMessages(localeName);
    // The catalogue may replace a name ICU cannot read, so localeName() can differ from the name
    // given here.
    _catalogue.setDefaultLocale(localeName);
    return *this;
}

AppLocale TalvanoLocalizations::windowLocale(Window window, const std::optional<QString>& langCode,
                                             const QString& systemLocaleName) {
    if (window == Window::secondary) {
        return AppLocale{u"ru"_s, {}, {}};
    }
    if (langCode) {
        return AppLocale{*langCode, {}, {}};
    }
    // "ru_RU" gives "ru"; a name without "_" is taken whole.
    return AppLocale{systemLocaleName.section(u'_', 0, 0), {}, {}};
}

TalvanoLocalizations& TalvanoLocalizations::forWindow(Window window, const std::optional<QString>& langCode,
                                                      const QString& systemLocaleName) {
    return load(windowLocale(window, langCode, systemLocaleName));
}

// The adjacent literals join into one UTF-16 literal, so an entry called name looks up the key
// "name".
#define TALVANO_TEXT(name)                                                                                   \
    QString TalvanoLocalizations::name() const {                                                             \
        return _catalogue.message(u"" #name ""_s);                                                           \
    }
// The order of the parameters is the order of the placeholders: a1 goes in at {0}.
#define TALVANO_MESSAGE1(name, T1, a1)                                                                       \
    QString TalvanoLocalizations::name(T1 a1) const {                                                        \
        return _catalogue.message(u"" #name ""_s, {argumentText(a1)});                                       \
    }
#define TALVANO_MESSAGE2(name, T1, a1, T2, a2)                                                               \
    QString TalvanoLocalizations::name(T1 a1, T2 a2) const {                                                 \
        return _catalogue.message(u"" #name ""_s, {argumentText(a1), argumentText(a2)});                     \
    }
// Three is the limit of substitute, which leaves {3} and above as they are; a longer message needs
// a change there too.
#define TALVANO_MESSAGE3(name, T1, a1, T2, a2, T3, a3)                                                       \
    QString TalvanoLocalizations::name(T1 a1, T2 a2, T3 a3) const {                                          \
        return _catalogue.message(u"" #name ""_s, {argumentText(a1), argumentText(a2), argumentText(a3)});   \
    }
#include "talvano/l10n/localization_keys.def"

} // namespace talvano
