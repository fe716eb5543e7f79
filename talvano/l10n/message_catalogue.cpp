/*
 * Turns message keys, counts and dates into text for the current locale. initializeMessages
 * registers a parsed catalogue under its locale name, and setDefaultLocale chooses the name that
 * lookups start from. message and plural both go through _find, which asks the registered
 * catalogue that _current picks and then the English one. Parsed catalogues and the last pick are
 * kept in mutable members, so even const lookups write to the object.
 */
#include "talvano/l10n/message_catalogue.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <exception>

namespace talvano {

namespace {

// Both sides hold UTF-16, so the code units are taken as they are. The explicit length keeps
// embedded nulls.
icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

// The length is passed because an ICU buffer need not end with a null.
QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QString& name) {
    return icu::Locale(name.toLatin1().constData());
}

} // namespace

// For example "pt-br" has its separator at index 2 and a rest of two characters, giving "pt_BR";
// "zh-Hant" has a rest of four and becomes "zh_Hant".
QString MessageCatalogue::canonicalizedLocale(const QString& name) {
    if (name == QLatin1String("C")) {
        return QStringLiteral("en_ISO");
    }
    if (name.size() < 5) {
        return name;
    }
    const QChar separator = name.at(2);
    if (separator != QLatin1Char('-') && separator != QLatin1Char('_')) {
        return name;
    }
    QString rest = name.mid(3);
    if (rest.size() <= 3) {
        rest = rest.toUpper();
    }
    return name.left(2) + QLatin1Char('_') + rest;
}

QString MessageCatalogue::shortLocale(const QString& name) {
    return name.left(2).toLower();
}

const QStringList& MessageCatalogue::availableLocales() {
    static const QStringList locales = {QStringLiteral("en"), QStringLiteral("ru")};
    return locales;
}

QString MessageCatalogue::substitute(const QString& pattern, const QStringList& args) {
    QString result;
    result.reserve(pattern.size());
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        // The bound i + 2 < n keeps both look-aheads inside the pattern. With args {"3"}, "{0} of
        // {1}" gives "3 of {1}": index 1 has no argument, so its brace is copied like other text.
        if (c == QLatin1Char('{') && i + 2 < n && pattern.at(i + 2) == QLatin1Char('}')) {
            const int index = pattern.at(i + 1).digitValue();
            if (index >= 0 && index <= 2 && index < args.size()) {
                result += args.at(index);
                // Together with the loop's own step this skips the three characters of the
                // placeholder.
                i += 2;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// A null slot does not count as a result, so a name that gave no catalogue is tried again on the
// next call.
std::shared_ptr<const MessageLookup> MessageCatalogue::_load(const QString& localeName) const {
    auto& slot = _parsed[localeName];
    if (!slot) {
        try {
            slot = MessageLookup::builtIn(localeName);
        } catch (const std::exception&) {
            // A damaged built-in catalogue counts as absent: lookups fall back to the default texts.
            slot = nullptr;
        }
    }
    return slot;
}

bool MessageCatalogue::initializeMessages(const QString& localeName) {
    const auto& locales = availableLocales();
    std::optional<QString> found;
    // The first match wins: "ru_RU" is not in the list in its given or canonical form, so its
    // short form "ru" is found.
    for (const QString& candidate : {localeName, canonicalizedLocale(localeName), shortLocale(localeName)}) {
        if (locales.contains(candidate)) {
            found = candidate;
            break;
        }
    }
    if (!found) {
        return false;
    }
    if (!_registry) {
        _registry.emplace();
    }
    if (_registry->contains(*found)) {
        return true;
    }
    const QString canonical = canonicalizedLocale(*found);
    for (const QString& candidate : {canonical, canonicalizedLocale(canonical), shortLocale(canonical)}) {
        if (auto lookup = _load(candidate)) {
            (*_registry)[*found] = lookup;
            (*_registry)[canonical] = lookup;
            break;
        }
    }
    // _current may have remembered that the default locale had no catalogue; without this reset
    // that answer would outlive the registration.
    _cachedFor.reset();
    return true;
}

bool MessageCatalogue::isUsableLocaleName(const QString& name) {
    for (const QChar c : name) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) {
            return false; // toLatin1 would hand ICU another name
        }
    }
    // ICU 72 formats day periods ("b", "B") of a bogus locale through a null pointer.
    return !icuLocale(name).isBogus();
}

// For example "ru RU" is refused because of its space and becomes "ru", while "de DE" becomes
// "en".
void MessageCatalogue::setDefaultLocale(const QString& localeName) {
    QString usable = localeName;
    if (!isUsableLocaleName(localeName)) {
        // The language its texts come from when it has one of ours, else English.
        const QString language = shortLocale(localeName);
        usable = availableLocales().contains(language) ? language : fallbackLocale;
    }
    if (usable != _defaultLocale) {
        _defaultLocale = usable;
        _cachedFor.reset();
    }
}

const MessageLookup* MessageCatalogue::_current() const {
    if (!_registry) {
        return nullptr;
    }
    // _cachedFor alone tells whether the cache holds, so a null _cached is a remembered answer
    // too. The raw pointer stays valid because _registry shares ownership of the catalogue.
    if (_cachedFor == _defaultLocale) {
        return _cached;
    }
    _cached = nullptr;
    for (const QString& candidate :
         {_defaultLocale, canonicalizedLocale(_defaultLocale), shortLocale(_defaultLocale)}) {
        const auto it = _registry->find(candidate);
        if (it != _registry->end()) {
            _cached = it->second.get();
            break;
        }
    }
    _cachedFor = _defaultLocale;
    return _cached;
}

const MessageLookup::Message* MessageCatalogue::_find(const QString& key) const {
    if (const MessageLookup* current = _current()) {
        if (const auto* message = current->find(key)) {
            return message;
        }
    }
    // The English catalogue holds the default texts.
    const auto english = _load(QStringLiteral("en"));
    // The returned pointer outlives the local shared pointer because _parsed still owns the
    // catalogue.
    return english ? english->find(key) : nullptr;
}

QString MessageCatalogue::message(const QString& key, const QStringList& args) const {
    const auto* message = _find(key);
    if (!message || message->isPlural()) {
        // Every key an accessor reads is carried; showing the key beats an empty label.
        return key;
    }
    return substitute(message->text, args);
}

// ICU names the category by the language's rules: in Russian 2 is "few", 5 is "many" and 21 is
// "one".
QString MessageCatalogue::_pluralCategory(qint64 count) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icuLocale(_defaultLocale), status));
    if (U_FAILURE(status) || !rules) {
        return QStringLiteral("other");
    }
    // ICU's select takes an int32_t or a double, so counts outside the 32-bit range go in as
    // doubles.
    const bool fits = count >= INT32_MIN && count <= INT32_MAX;
    const icu::UnicodeString keyword =
        fits ? rules->select(static_cast<int32_t>(count)) : rules->select(static_cast<double>(count));
    return fromIcu(keyword);
}

// Returns the form's text as stored; the count chooses the form but is not inserted. With Russian
// forms one, few, many and other, a count of 5 skips both shortcuts and gets "many".
QString MessageCatalogue::plural(const QString& key, qint64 count) const {
    const auto* message = _find(key);
    if (!message) {
        return key;
    }
    if (!message->isPlural()) {
        return message->text;
    }
    const auto& forms = message->forms;
    const QString other = forms.value(QStringLiteral("other"));
    if (count == 0 && forms.contains(QStringLiteral("zero"))) {
        return forms.value(QStringLiteral("zero"));
    }
    if (count == 1) {
        return forms.value(QStringLiteral("one"), other);
    }
    return forms.value(_pluralCategory(count), other);
}

QString MessageCatalogue::formatDate(const QDateTime& dateTime, const QString& pattern) const {
    if (!dateTime.isValid()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(toIcu(pattern), icuLocale(_defaultLocale), status);
    if (U_FAILURE(status)) {
        return {};
    }
    // Show the wall-clock time the value carries, not the process's time zone.
    format.adoptTimeZone(
        new icu::SimpleTimeZone(dateTime.offsetFromUtc() * 1000, icu::UnicodeString(u"wall")));
    icu::UnicodeString out;
    format.format(static_cast<UDate>(dateTime.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

} // namespace talvano
