// Loading locales into an application instance's localisations, the window
// language rules, exact texts with invisible characters, and date formatting.
#include "talvano/l10n/app_localization_delegate.h"
#include "talvano/l10n/message_lookup.h"
#include "talvano/l10n/talvano_localizations.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <optional>

#include <gtest/gtest.h>

using namespace talvano;
using namespace Qt::Literals::StringLiterals;

namespace {

// Mind the order: this helper takes the country before the script, because most cases need no
// script, while AppLocale is initialised as language, script, country.
AppLocale locale(const QString& language, const QString& country = {}, const QString& script = {}) {
    return AppLocale{language, script, country};
}

// Loading settles two things separately. The name is made canonical, so "ru-ru" becomes "ru_RU"
// and "C" becomes "en_ISO"; the texts come from the catalogue found for that name. A language
// without one, such as "de" or "sr", keeps its own name and shows English.
TEST(TalvanoLocalizationsTest, LoadNamesTheLocaleAndPicksItsCatalogue) {
    struct Case {
        AppLocale locale;
        QString name;
        QString text; // talvano()
    };
    const std::vector<Case> cases = {
        {locale(u"ru"_s), u"ru"_s, u"Талвано"_s},
        {locale(u"ru"_s, u"RU"_s), u"ru_RU"_s, u"Талвано"_s},
        {locale(u"en"_s, u"US"_s), u"en_US"_s, u"Talvano"_s},
        {locale(u"en"_s), u"en"_s, u"Talvano"_s},
        {locale(u"EN"_s), u"EN"_s, u"Talvano"_s},
        {locale(u"C"_s), u"en_ISO"_s, u"Talvano"_s},
        {locale(u"ru-ru"_s), u"ru_RU"_s, u"Талвано"_s},
        {locale(u"sr"_s, u"RS"_s, u"Latn"_s), u"sr_Latn_RS"_s, u"Talvano"_s},
        // A script without a country is dropped from the name.
        {locale(u"ru"_s, {}, u"Cyrl"_s), u"ru"_s, u"Талвано"_s},
        {locale(u"de"_s), u"de"_s, u"Talvano"_s},
        {locale(u"de"_s, u"DE"_s), u"de_DE"_s, u"Talvano"_s},
    };
    for (const Case& c : cases) {
        // A new object per case, so that no text can remain from the previous locale.
        TalvanoLocalizations l10n;
        l10n.load(c.locale);
        EXPECT_EQ(l10n.localeName(), c.name) << c.locale.name().toStdString();
        EXPECT_EQ(l10n.talvano(), c.text) << c.locale.name().toStdString();
    }
}

TEST(TalvanoLocalizationsTest, UnknownLocaleGivesEnglishTexts) {
    TalvanoLocalizations l10n;
    EXPECT_EQ(l10n.localeName(), u"en_US"_s); // before any load
    EXPECT_EQ(l10n.loginPassword(), u"Password"_s);
    // Russian is loaded in between to show that an unknown locale goes to English and does not
    // keep the language loaded before it.
    l10n.load(locale(u"ru"_s));
    EXPECT_EQ(l10n.loginPassword(), u"Пароль"_s);
    l10n.load(locale(u"de"_s));
    // The name remains "de" although the texts are English, so localeName() does not tell which
    // catalogue is in use.
    EXPECT_EQ(l10n.localeName(), u"de"_s);
    EXPECT_EQ(l10n.loginPassword(), u"Password"_s);
    EXPECT_EQ(l10n.dialTotalCalls(3), u"Total calls: 3"_s);
    EXPECT_EQ(l10n.showHistoryTo(), u" to "_s);
}

// load() returns a reference to the object it was called on. Whoever holds that reference reads
// the new language at the next call, without fetching it again.
TEST(TalvanoLocalizationsTest, SwitchingLanguageChangesTheSameObject) {
    TalvanoLocalizations l10n;
    const TalvanoLocalizations& earlier = l10n.load(locale(u"ru"_s));
    EXPECT_EQ(earlier.trayExit(), u"Выход"_s);
    l10n.load(locale(u"en"_s));
    EXPECT_EQ(earlier.trayExit(), u"Exit"_s);
    l10n.load(locale(u"ru"_s));
    EXPECT_EQ(earlier.trayExit(), u"Выход"_s);
}

TEST(TalvanoLocalizationsTest, InstancesKeepTheirOwnLanguage) {
    TalvanoLocalizations mainWindow;
    TalvanoLocalizations chatWindow;
    mainWindow.forWindow(TalvanoLocalizations::Window::main, u"en"_s);
    // A secondary window ignores the language passed to it and starts in Russian, as the check on
    // Отмена shows.
    chatWindow.forWindow(TalvanoLocalizations::Window::secondary, u"en"_s);
    EXPECT_EQ(mainWindow.cancel(), u"Cancel"_s);
    EXPECT_EQ(chatWindow.cancel(), u"Отмена"_s);
    // A language change in one window leaves the other alone.
    mainWindow.forWindow(TalvanoLocalizations::Window::main, u"ru"_s);
    // Calling load() directly bypasses the window rule, which is how a secondary window can switch
    // to English.
    chatWindow.load(locale(u"en"_s));
    EXPECT_EQ(mainWindow.cancel(), u"Отмена"_s);
    EXPECT_EQ(chatWindow.cancel(), u"Cancel"_s);
}

// A main window takes the given language, or else the part of the system name before the first
// underscore: "sr_Latn_RS" gives "sr". A secondary window gets Russian whatever the setting and
// the system say.
TEST(TalvanoLocalizationsTest, WindowLocaleRules) {
    using W = TalvanoLocalizations::Window;
    struct Case {
        W window;
        // Without a value no language has been chosen, and a main window turns to the system name.
        std::optional<QString> langCode;
        QString systemName;
        QString expected;
    };
    const std::vector<Case> cases = {
        {W::main, u"en"_s, u"ru_RU"_s, u"en"_s},           {W::main, u"ru"_s, u"en_US"_s, u"ru"_s},
        {W::main, std::nullopt, u"de_DE"_s, u"de"_s},      {W::main, std::nullopt, u"sr_Latn_RS"_s, u"sr"_s},
        {W::main, std::nullopt, u"C"_s, u"C"_s},           {W::secondary, u"en"_s, u"en_US"_s, u"ru"_s},
        {W::secondary, std::nullopt, u"de_DE"_s, u"ru"_s},
    };
    for (const Case& c : cases) {
        // The expected locale has a language and nothing else, so the comparison also checks that
        // script and country are dropped.
        EXPECT_EQ(TalvanoLocalizations::windowLocale(c.window, c.langCode, c.systemName), locale(c.expected))
            << c.systemName.toStdString();
    }
    // A main window with no language on a "C" system runs in English.
    TalvanoLocalizations l10n;
    // The window rule passes "C" on unchanged; it becomes "en_ISO" during loading.
    l10n.forWindow(W::main, std::nullopt, u"C"_s);
    EXPECT_EQ(l10n.localeName(), u"en_ISO"_s);
    EXPECT_EQ(l10n.talvano(), u"Talvano"_s);
}

// Support is decided by the language code alone, so "en_GB" and "en_Latn_US" pass. The comparison
// is case-sensitive: "EN" is refused here, although load() accepts that name and shows English.
TEST(TalvanoLocalizationsTest, DelegateSupportsEnglishAndRussianByLanguage) {
    EXPECT_EQ(AppLocalizationDelegate::supportedLocales(),
              (QList<AppLocale>{locale(u"en"_s), locale(u"ru"_s)}));
    const std::vector<std::pair<AppLocale, bool>> cases = {
        {locale(u"ru"_s, u"RU"_s), true}, {locale(u"en"_s, u"GB"_s), true},
        {locale(u"en"_s), true},          {locale(u"en"_s, u"US"_s, u"Latn"_s), true},
        {locale(u"de"_s), false},         {locale(u"de"_s, u"DE"_s), false},
        {locale(u"EN"_s), false},         {locale(u""_s), false},
    };
    for (const auto& [loc, supported] : cases) {
        EXPECT_EQ(AppLocalizationDelegate::isSupported(loc), supported) << loc.name().toStdString();
    }
    EXPECT_FALSE(AppLocalizationDelegate::shouldReload());
    TalvanoLocalizations l10n;
    // The delegate fills the object handed to it and returns the localisations, so an accessor can
    // be called on the result.
    EXPECT_EQ(AppLocalizationDelegate::load(l10n, locale(u"ru"_s)).ok(), u"Ок"_s);
}

// Texts whose blanks, no-break spaces and letters are easy to lose.
TEST(TalvanoLocalizationsTest, ExactTextsWithInvisibleCharacters) {
    using Read = std::function<QString(const TalvanoLocalizations&)>;
    struct Case {
        const char* what;
        // A function is stored in place of a text because the same accessor is read from two
        // objects, one per language.
        Read read;
        QString english;
        QString russian;
    };
    // Texts must match the catalogues character by character, blanks and spelling included, so a
    // change of wording there has to be repeated here.
    const std::vector<Case> cases = {
        {"appSettingsLanguageRussian", [](auto& l) { return l.appSettingsLanguageRussian(); }, u"Russian"_s,
         u"\u00A0Русский"_s},
        {"sideMenuAudioVideo", [](auto& l) { return l.sideMenuAudioVideo(); }, u"Audio / video"_s,
         u"Аудио \u00A0/ видео"_s},
        {"operatorQueue", [](auto& l) { return l.operatorQueue(); }, u"Queue: "_s, u"Очередь: "_s},
        {"showHistoryFrom", [](auto& l) { return l.showHistoryFrom(); }, u"Show history from "_s,
         u"Показывать с "_s},
        {"showHistoryTo", [](auto& l) { return l.showHistoryTo(); }, u" to "_s, u" по "_s},
        {"authLoginHeader", [](auto& l) { return l.authLoginHeader(); }, u"Authorization"_s,
         u" Авторизация"_s},
        {"operatorControlCallFrom", [](auto& l) { return l.operatorControlCallFrom(); }, u"Call from: "_s,
         u"Входящий вызов от абонента"_s},
        {"operatorControlTalkingWith", [](auto& l) { return l.operatorControlTalkingWith(); },
         u"Talking with: "_s, u"Разговариваем с абонентом"_s},
        {"appSettingsAwaySec", [](auto& l) { return l.appSettingsAwaySec(); }, u"Set 'Away' status after"_s,
         u"Статус 'Нет на месте' через"_s},
        {"dialTotalCalls", [](auto& l) { return l.dialTotalCalls(7); }, u"Total calls: 7"_s,
         u" Всего звонков: 7"_s},
        // The Russian text starts with the Latin letter C.
        {"portRangeFromStartToEnd", [](auto& l) { return l.portRangeFromStartToEnd(6000, 7000); },
         u"From 6000 to 7000"_s, u"\u0043 6000 по 7000 порт"_s},
        {"historyNothingFoundForQuery",
         [](auto& l) { return l.historyNothingFoundForQuery(u"ivan"_s, u"01.12.2026"_s, u"16.12.2026"_s); },
         u"Nothing found for query ivan from 01.12.2026 to 16.12.2026"_s,
         u"В журнале вызовов по запросу «ivan» с 01.12.2026 по 16.12.2026 ничего не было найдено"_s},
        {"appSettingsAutoAnswerImm", [](auto& l) { return l.appSettingsAutoAnswerImm(); }, u"Immidiately"_s,
         u"Сразу"_s},
        {"fileTransferFileExists", [](auto& l) { return l.fileTransferFileExists(); },
         u"File exists! It will be overwriteen"_s, u"Файл существует! Он будет перезаписан"_s},
        {"sipRegisterServiceUnavailable", [](auto& l) { return l.sipRegisterServiceUnavailable(); },
         u"Service is unavailable"_s, u"Service is unavailable"_s},
    };
    // One object per language is enough for the whole table, as reading a text does not change the
    // language loaded.
    TalvanoLocalizations english;
    english.load(locale(u"en"_s));
    TalvanoLocalizations russian;
    russian.load(locale(u"ru"_s));
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(english), c.english) << c.what;
        EXPECT_EQ(c.read(russian), c.russian) << c.what;
    }
    // The Cyrillic letter that looks the same is U+0421, so the code is checked as a number and
    // not by eye.
    EXPECT_EQ(russian.portRangeFromStartToEnd(1, 2).at(0).unicode(), 0x43u);
    // The no-break space in "Аудио  / видео" follows an ordinary blank.
    EXPECT_EQ(russian.sideMenuAudioVideo().mid(5, 2), QString(u" \u00A0"_s));
}

// Local number formatting would turn 12345 into "12,345" in English. Looking for the bare digits
// catches that in both languages without spelling out either sentence.
TEST(TalvanoLocalizationsTest, NumbersAreNeverGrouped) {
    TalvanoLocalizations l10n;
    for (const char* name : {"en", "ru"}) {
        l10n.load(locale(QString::fromLatin1(name)));
        EXPECT_TRUE(l10n.dialTotalCalls(12345).endsWith(u"12345"_s)) << name;
        // The blanks on both sides show that the digits stand there as one whole number.
        EXPECT_TRUE(l10n.contactsSearchResultsCount(1234567).contains(u" 1234567 "_s)) << name;
        // A negative code has to keep its plain ASCII minus sign.
        EXPECT_TRUE(l10n.zendraApiError(-401).endsWith(u"-401"_s)) << name;
        // The second count is larger than 32 bits can hold, so a narrower type along the way would
        // change its digits.
        EXPECT_TRUE(l10n.subsSettingsChosenStats(10000u, 9876543210LL).contains(u"9876543210"_s)) << name;
    }
    l10n.load(locale(u"en"_s));
    EXPECT_EQ(l10n.zendraApiError(401), u"Error authenticating in Korvel ESB: status code 401"_s);
    // A number and a text in one message: the number stays ungrouped when it is mixed with other
    // arguments.
    EXPECT_EQ(l10n.youHaveUnreadcountMessagesFromChatWithName(12345, u"Team"_s),
              u"You have 12345 messages from chat with Team"_s);
}

TEST(TalvanoLocalizationsTest, DatesUseTheLocalesMonthNames) {
    struct Case {
        QString locale;
        QString pattern;
        QString expected;
    };
    // The time is fixed in UTC so that the expected texts do not depend on the time zone of the
    // machine.
    const QDateTime winter(QDate(2026, 12, 16), QTime(14, 5), Qt::UTC);
    // Russian shows why the month cannot be a plain name: "MMM" gives the abbreviation with its
    // full stop, "дек.", and "d MMMM" the inflected form "декабря". The purely numeric pattern
    // gives the same text in both languages.
    const std::vector<Case> cases = {
        {u"ru"_s, u"dd MMM yyyy HH:mm"_s, u"16 дек. 2026 14:05"_s},
        {u"en"_s, u"dd MMM yyyy HH:mm"_s, u"16 Dec 2026 14:05"_s},
        {u"ru"_s, u"dd.MM.yyyy"_s, u"16.12.2026"_s},
        {u"en"_s, u"dd.MM.yyyy"_s, u"16.12.2026"_s},
        {u"ru"_s, u"d MMMM"_s, u"16 декабря"_s},
        {u"en"_s, u"d MMMM"_s, u"16 December"_s},
    };
    for (const Case& c : cases) {
        TalvanoLocalizations l10n;
        l10n.load(locale(c.locale));
        EXPECT_EQ(l10n.formatDate(winter, c.pattern), c.expected)
            << c.locale.toStdString() << " " << c.pattern.toStdString();
    }
    // The value's own wall-clock time is shown, whatever its offset.
    TalvanoLocalizations l10n;
    l10n.load(locale(u"ru"_s));
    // Half past midnight at +3 hours is 21:30 on 28 February in UTC, so a conversion to UTC would
    // show another day and another month.
    const QDateTime early(QDate(2026, 3, 1), QTime(0, 30), QTimeZone(3 * 3600));
    EXPECT_EQ(l10n.formatDate(early, u"dd MMM yyyy HH:mm"_s), u"01 мар. 2026 00:30"_s);
    // An invalid date gives an empty text and not an error, so a caller may pass on an unset
    // value.
    EXPECT_EQ(l10n.formatDate(QDateTime(), u"dd.MM.yyyy"_s), QString());
}

// A damaged "lang" setting or an odd system locale must never reach ICU's formatters: ICU 72
// formats a day period of a bogus locale through a null pointer.
TEST(TalvanoLocalizationsTest, ALocaleNameIcuCannotReadFallsBackBeforeFormatting) {
    struct Case {
        const char* name;
        // The language setting as stored; without a value the system locale below is used.
        std::optional<QString> langCode;
        QString systemLocale;
        QString localeName; // what the window ends up in
        QString text;       // talvano()
    };
    // What is kept of an unreadable name depends on its language. "ru@x=y;z" comes down to "ru"
    // because that is one of ours, while "de@x=y;z" goes to "en", even though a plain "de" further
    // down is left as it is. The same repair applies to a setting and to a system locale.
    const std::vector<Case> cases = {
        {"overlong setting", QString(200, u'a'), {}, u"en"_s, u"Talvano"_s},
        {"damaged keywords, our language", u"ru@x=y;z"_s, {}, u"ru"_s, u"Талвано"_s},
        {"damaged keywords, another language", u"de@x=y;z"_s, {}, u"en"_s, u"Talvano"_s},
        {"not ASCII", u"рус"_s, {}, u"en"_s, u"Talvano"_s},
        {"control character", u"ru\n"_s, {}, u"ru"_s, u"Талвано"_s},
        {"odd system locale", std::nullopt, u"en@x=y;z_US"_s, u"en"_s, u"Talvano"_s},
        // Names ICU reads stay as they are.
        {"another language", u"de"_s, {}, u"de"_s, u"Talvano"_s},
        {"system locale", std::nullopt, u"ru_RU"_s, u"ru"_s, u"Талвано"_s},
    };
    // An evening hour, so that the patterns with a day period below have something other than the
    // morning to express.
    const QDateTime evening(QDate(2026, 12, 16), QTime(19, 5), Qt::UTC);
    for (const Case& c : cases) {
        // Adds the case name to each failure in this round, including those from the pattern loop,
        // which print just the pattern.
        SCOPED_TRACE(c.name);
        TalvanoLocalizations l10n;
        l10n.forWindow(TalvanoLocalizations::Window::main, c.langCode, c.systemLocale);
        EXPECT_EQ(l10n.localeName(), c.localeName);
        EXPECT_EQ(l10n.talvano(), c.text);
        // The reference object is loaded directly with the name the repair should arrive at. Equal
        // output then shows that formatting uses the repaired name as well, and not just
        // localeName().
        TalvanoLocalizations sound;
        sound.load(locale(c.localeName));
        // In ICU patterns "B" and "b" stand for a day period, the field named above; "d MMMM"
        // covers ordinary month names.
        for (const QString& pattern : {u"B HH:mm"_s, u"b h:mm"_s, u"d MMMM"_s}) {
            const QString formatted = l10n.formatDate(evening, pattern);
            // Checked separately, because two formatters that both failed would return equal empty
            // texts and pass the comparison below.
            EXPECT_FALSE(formatted.isEmpty()) << pattern.toStdString();
            EXPECT_EQ(formatted, sound.formatDate(evening, pattern)) << pattern.toStdString();
        }
        EXPECT_EQ(l10n.dialTotalCalls(3), sound.dialTotalCalls(3));
    }
}

TEST(TalvanoLocalizationsTest, CataloguesCarryTheSameKeysAndPlaceholders) {
    const auto english = MessageLookup::builtIn(u"en"_s);
    const auto russian = MessageLookup::builtIn(u"ru"_s);
    ASSERT_TRUE(english && russian);
    // A language without a built-in catalogue gives a null pointer, so callers have to test the
    // result before using it.
    EXPECT_EQ(MessageLookup::builtIn(u"de"_s), nullptr);
    QStringList englishKeys = english->keys();
    QStringList russianKeys = russian->keys();
    // Sorted because the order of keys is of no interest here, just whether both catalogues have
    // the same ones.
    englishKeys.sort();
    russianKeys.sort();
    // The loop below looks up each English key in the Russian catalogue and dereferences the
    // result, so differing key lists have to stop the test.
    ASSERT_EQ(englishKeys, russianKeys);
    // Covers {0} to {2}, the same indexes that substitution replaces. Being static, it can be used
    // in the lambda below without a capture.
    static const QRegularExpression placeholder(u"\\{[0-2]\\}"_s);
    const auto placeholders = [](const QString& text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            found << it.next().captured();
        }
        // Translations may put the arguments in another order, so "{1} {0}" has to equal "{0}
        // {1}". Repeats are kept, so a placeholder used twice in one language must be used twice
        // in the other.
        found.sort();
        return found;
    };
    for (const QString& key : englishKeys) {
        const auto* en = english->find(key);
        const auto* ru = russian->find(key);
        ASSERT_EQ(en->isPlural(), ru->isPlural()) << key.toStdString();
        EXPECT_EQ(placeholders(en->text), placeholders(ru->text)) << key.toStdString();
    }
}

TEST(TalvanoLocalizationsTest, MalformedCatalogueDataIsRejected) {
    // Among the rejected inputs are a top level that is not an object, a locale other than the one
    // asked for, missing messages, a number in place of a text, a plural without "other", and an
    // unknown plural category. "Other" is required because it is the form that missing categories
    // fall back to.
    const std::vector<QByteArray> cases = {
        "",
        "[]",
        R"({"locale":"ru","messages":{}})",
        R"({"locale":"en"})",
        R"({"locale":"en","messages":{"a":1}})",
        R"({"locale":"en","messages":{"a":{"one":"x"}}})",
        R"({"locale":"en","messages":{"a":{"other":"x","dual":"y"}}})",
    };
    for (const QByteArray& json : cases) {
        // The second argument is the locale the caller expects, which is what makes the data
        // labelled "ru" an error.
        EXPECT_THROW(MessageLookup::fromJson(json, u"en"_s), std::runtime_error) << json.constData();
    }
    // The valid counterpart: a plain text and a plural with nothing but "other" are accepted, so
    // the cases above fail for their own defects and not because the data is so small.
    const auto ok =
        MessageLookup::fromJson(R"({"locale":"en","messages":{"a":"x","b":{"other":"y"}}})", u"en"_s);
    EXPECT_EQ(ok->find(u"a"_s)->text, u"x"_s);
    EXPECT_TRUE(ok->find(u"b"_s)->isPlural());
}

} // namespace

// The transfer window's title names neither direction: the receiving window has it too.
TEST(TalvanoLocalizationsTest, TheTransferWindowTitleFitsBothDirections) {
    // One object is used for both languages, so the second half also checks that the title follows
    // a change of language.
    TalvanoLocalizations l10n;
    l10n.load(locale(u"en"_s));
    EXPECT_EQ(l10n.transferOfFilename(u"a.txt"_s), u"Transfer of a.txt"_s);
    EXPECT_EQ(l10n.notificationDefaultCloseAction(), u"Close"_s);
    l10n.load(locale(u"ru"_s));
    EXPECT_EQ(l10n.transferOfFilename(u"a.txt"_s), u"Передача файла a.txt"_s);
    // Guards the rule above: a title starting with the text for sending would be wrong in the
    // window that receives the file.
    EXPECT_FALSE(l10n.transferOfFilename(u"a.txt"_s).startsWith(l10n.fileTransferSendingFile()));
    EXPECT_EQ(l10n.notificationDefaultCloseAction(), u"Закрыть"_s);
}
