// Locale names, catalogue registration and lookup, substitution and plural
// selection of the per-instance message-catalogue run time.
#include "talvano/l10n/message_catalogue.h"

#include <gtest/gtest.h>

using namespace talvano;
using namespace Qt::Literals::StringLiterals;

namespace {

// A two-letter language followed by a separator gets an underscore, and a short region is put in
// capitals: "ru-ru" becomes "ru_RU". A longer part keeps its case, so "zh-hans" becomes "zh_hans".
// The language's own case is not touched, "ru-r" is too short to be changed, and "C" stands for
// "en_ISO".
TEST(MessageCatalogueTest, CanonicalLocaleNames) {
    const std::vector<std::pair<QString, QString>> cases = {
        {u"C"_s, u"en_ISO"_s},
        {u"en"_s, u"en"_s},
        {u"EN"_s, u"EN"_s},
        {u"ru-ru"_s, u"ru_RU"_s},
        {u"ru_RU"_s, u"ru_RU"_s},
        {u"ru_ru"_s, u"ru_RU"_s},
        {u"en-us"_s, u"en_US"_s},
        {u"en_ISO"_s, u"en_ISO"_s},
        {u"ru-r"_s, u"ru-r"_s},
        {u"zh-hans"_s, u"zh_hans"_s},
        {u"sr_Latn_RS"_s, u"sr_Latn_RS"_s},
        {u"english"_s, u"english"_s},
        {u""_s, u""_s},
    };
    for (const auto& [name, canonical] : cases) {
        EXPECT_EQ(MessageCatalogue::canonicalizedLocale(name), canonical) << name.toStdString();
    }
}

TEST(MessageCatalogueTest, InitializeMessagesTriesNameCanonicalAndShortForm) {
    // "en_GB" has no catalogue of its own and succeeds through "en", while "de_DE" finds nothing
    // under its short form either. "C" fails although "en_ISO" succeeds, so the outcome depends on
    // the name passed and not just on its canonical form.
    const std::vector<std::pair<QString, bool>> cases = {
        {u"ru"_s, true},  {u"en"_s, true},     {u"ru_RU"_s, true}, {u"ru-ru"_s, true},
        {u"EN"_s, true},  {u"en_ISO"_s, true}, {u"en_GB"_s, true}, {u"C"_s, false},
        {u"de"_s, false}, {u"de_DE"_s, false}, {u""_s, false},
    };
    for (const auto& [name, known] : cases) {
        // A new catalogue per case keeps an earlier registration from helping a later name.
        MessageCatalogue catalogue;
        EXPECT_EQ(catalogue.initializeMessages(name), known) << name.toStdString();
    }
}

TEST(MessageCatalogueTest, CurrentLocaleFindsRegisteredCatalogue) {
    MessageCatalogue catalogue;
    // Before anything is registered every text is the English default.
    EXPECT_EQ(catalogue.defaultLocale(), u"en_US"_s);
    // Choosing a locale does not register its messages, so the text below is still English.
    catalogue.setDefaultLocale(u"ru"_s);
    EXPECT_EQ(catalogue.message(u"talvano"_s), u"Talvano"_s);

    // Both languages are registered once; from here on setDefaultLocale() alone decides which one
    // is read.
    ASSERT_TRUE(catalogue.initializeMessages(u"en"_s));
    ASSERT_TRUE(catalogue.initializeMessages(u"ru"_s));
    // Lookup accepts regional and differently written names, and "de" gets English. Russian comes
    // again after "de" to show that the fallback does not stick.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"ru_RU"_s, u"Талвано"_s}, {u"ru-RU"_s, u"Талвано"_s},  {u"RU"_s, u"Талвано"_s},
        {u"en_GB"_s, u"Talvano"_s}, {u"en_ISO"_s, u"Talvano"_s}, {u"de"_s, u"Talvano"_s},
        {u"ru"_s, u"Талвано"_s},
    };
    for (const auto& [current, text] : cases) {
        catalogue.setDefaultLocale(current);
        EXPECT_EQ(catalogue.message(u"talvano"_s), text) << current.toStdString();
    }
}

TEST(MessageCatalogueTest, UnregisteredLocaleFallsBackToEnglish) {
    MessageCatalogue catalogue;
    // Russian is the sole registered catalogue, so the English text below shows that the fallback
    // does not simply take whatever is registered.
    ASSERT_TRUE(catalogue.initializeMessages(u"ru"_s));
    catalogue.setDefaultLocale(u"en"_s); // English was never registered here
    EXPECT_EQ(catalogue.message(u"zendraApiError"_s, {u"401"_s}),
              u"Error authenticating in Korvel ESB: status code 401"_s);
    // Back on the same object: the fallback above has not disturbed the registered Russian
    // messages.
    catalogue.setDefaultLocale(u"ru"_s);
    EXPECT_EQ(catalogue.message(u"zendraApiError"_s, {u"401"_s}),
              u"Ошибка авторизации в Korvel ESB: код 401"_s);
}

// Arguments are put in during a single pass over the pattern. A placeholder without an argument
// stays as written, and so does {3} even with four arguments given: the indexes recognised are 0
// to 2.
TEST(MessageCatalogueTest, SubstitutesPositionalArgumentsOnce) {
    struct Case {
        QString pattern;
        QStringList args;
        QString expected;
    };
    const std::vector<Case> cases = {
        {u"{0} of {1} sent"_s, {u"1 KB"_s, u"2 MB"_s}, u"1 KB of 2 MB sent"_s},
        {u"{2}-{1}-{0}"_s, {u"a"_s, u"b"_s, u"c"_s}, u"c-b-a"_s},
        {u"{0}{0}"_s, {u"x"_s}, u"xx"_s},
        // An argument that looks like a placeholder is not expanded again.
        {u"{0} and {1}"_s, {u"{1}"_s, u"b"_s}, u"{1} and b"_s},
        {u"missing {1}"_s, {u"a"_s}, u"missing {1}"_s},
        {u"{3} {x} { } {"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, u"{3} {x} { } {"_s},
        {u"Total calls: {0}"_s, {QString::number(12345)}, u"Total calls: 12345"_s},
        {u"{0}"_s, {u""_s}, u""_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageCatalogue::substitute(c.pattern, c.args), c.expected) << c.pattern.toStdString();
    }
}

// The forms of each plural message, in the order zero, one, few, many / other.
struct PluralForms {
    // The message key passed to plural().
    QString key;
    QString zero, one, few, many;
};

// In this table the zero and many texts are equal for each key, so the Russian test cannot tell
// which of the two forms served a count of 0.
const std::vector<PluralForms> kRussianPlurals = {
    {u"dialDomainContactStats"_s, u"Общих контактов"_s, u"Общий контакт"_s, u"Общих контакта"_s,
     u"Общих контактов"_s},
    {u"dialFavStats"_s, u"Избранных"_s, u"Избранный"_s, u"Избранных"_s, u"Избранных"_s},
    {u"dialPersonalContactStats"_s, u"Личных контактов"_s, u"Личный контакт"_s, u"Личных контакта"_s,
     u"Личных контактов"_s},
    {u"dialTotalCallStats"_s, u"Вызовов"_s, u"Вызов"_s, u"Вызова"_s, u"Вызовов"_s},
    {u"dialUserStats"_s, u"Пользователей"_s, u"Пользователь"_s, u"Пользователя"_s, u"Пользователей"_s},
    {u"domainContact"_s, u"Общих контактов"_s, u"Общий контакт"_s, u"Общих контакта"_s, u"Общих контактов"_s},
    {u"personalContact"_s, u"Личных контактов"_s, u"Личный контакт"_s, u"Личных контакта"_s,
     u"Личных контактов"_s},
    {u"userContact"_s, u"Пользователей"_s, u"Пользователь"_s, u"Пользователя"_s, u"Пользователей"_s},
};

// English has no few or many forms: few and many hold the other form.
const std::vector<PluralForms> kEnglishPlurals = {
    {u"dialDomainContactStats"_s, u"Domain contacts"_s, u"Domain contact"_s, u"Domain contacts"_s,
     u"Domain contacts"_s},
    {u"dialFavStats"_s, u"Favourites"_s, u"Favourite"_s, u"Favourites"_s, u"Favourites"_s},
    {u"dialPersonalContactStats"_s, u"Personal contacts"_s, u"Personal contact"_s, u"Personal contacts"_s,
     u"Personal contacts"_s},
    {u"dialTotalCallStats"_s, u"Calls"_s, u"Call"_s, u"Calls"_s, u"Calls"_s},
    {u"dialUserStats"_s, u"Users"_s, u"User"_s, u"Users"_s, u"Users"_s},
    {u"domainContact"_s, u""_s, u"Domain contact"_s, u"Domain contacts"_s, u"Domain contacts"_s},
    {u"personalContact"_s, u""_s, u"Personal contact"_s, u"Personal contacts"_s, u"Personal contacts"_s},
    {u"userContact"_s, u""_s, u"User contact"_s, u"User contacts"_s, u"User contacts"_s},
};

// The column of PluralForms that a count is expected to use. The last one stands for "other" as
// well, so both languages can share the tables.
enum class Form { zero, one, few, many };

// Russian categories of the counts; in English everything above 1 is "other".
const std::vector<std::pair<qint64, Form>> kCounts = {
    {0, Form::zero},  {1, Form::one},  {2, Form::few},  {4, Form::few},    {5, Form::many},
    {11, Form::many}, {21, Form::one}, {22, Form::few}, {111, Form::many},
};

// Picks the expected text for a category. The switch has no default, so a compiler that warns
// about unhandled enumerators will point here when one is added.
QString formOf(const PluralForms& forms, Form form) {
    switch (form) {
    case Form::zero:
        return forms.zero;
    case Form::one:
        return forms.one;
    case Form::few:
        return forms.few;
    case Form::many:
        return forms.many;
    }
    // Reached just for a value that is none of the enumerators.
    return {};
}

// Russian goes by the last digits. 21 ends in 1 and is "one", 22 ends in 2 and is "few", but 11
// and 111 end in 11 and are "many". The counts include these exceptions because a rule looking at
// the last digit alone would get them wrong.
TEST(MessageCatalogueTest, RussianPluralForms) {
    MessageCatalogue catalogue;
    ASSERT_TRUE(catalogue.initializeMessages(u"ru"_s));
    catalogue.setDefaultLocale(u"ru"_s);
    for (const PluralForms& forms : kRussianPlurals) {
        for (const auto& [count, form] : kCounts) {
            EXPECT_EQ(catalogue.plural(forms.key, count), formOf(forms, form))
                << forms.key.toStdString() << " " << count;
        }
    }
}

TEST(MessageCatalogueTest, EnglishPluralForms) {
    MessageCatalogue catalogue;
    ASSERT_TRUE(catalogue.initializeMessages(u"en"_s));
    catalogue.setDefaultLocale(u"en"_s);
    for (const PluralForms& forms : kEnglishPlurals) {
        // Takes the counts from the shared table and leaves its category aside, since that one
        // follows the Russian rules.
        for (const auto& entry : kCounts) {
            const qint64 count = entry.first;
            // 21 is "other" in English although "one" in Russian.
            const Form form = count == 0 ? Form::zero : count == 1 ? Form::one : Form::many;
            EXPECT_EQ(catalogue.plural(forms.key, count), formOf(forms, form))
                << forms.key.toStdString() << " " << count;
        }
    }
}

TEST(MessageCatalogueTest, MissingPluralCategoryTakesOtherForm) {
    // Polish has no catalogue, so the English messages are used under Polish rules,
    // where 2 is "few" and 5 "many": English has neither and falls back to "other".
    MessageCatalogue catalogue;
    // No messages are registered here; the locale is set just for its plural rules, which apply
    // even though the texts come from English.
    catalogue.setDefaultLocale(u"pl"_s);
    EXPECT_EQ(catalogue.plural(u"dialUserStats"_s, 2), u"Users"_s);
    EXPECT_EQ(catalogue.plural(u"dialUserStats"_s, 5), u"Users"_s);
    // 1 is "one" in Polish too, so the singular shows that a form English does have is still used.
    EXPECT_EQ(catalogue.plural(u"dialUserStats"_s, 1), u"User"_s);
    EXPECT_EQ(catalogue.plural(u"userContact"_s, 0), u""_s);
    // Counts beyond 32 bits still get a category.
    MessageCatalogue russian;
    ASSERT_TRUE(russian.initializeMessages(u"ru"_s));
    russian.setDefaultLocale(u"ru"_s);
    // The count ends in 2 but not in 12, so it is "few". Cut to 32 bits it would be 1410065410,
    // which ends in 0 and would give the "many" form, Вызовов.
    EXPECT_EQ(russian.plural(u"dialTotalCallStats"_s, 10000000002LL), u"Вызова"_s);
}

} // namespace
