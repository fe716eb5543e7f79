/*
 * Tests small free functions: map conversion, random strings, window sizes, history dates, user
 * states, colours, field checks, call numbers and text formatting. The tests do not depend on each
 * other, and most run a table of inputs and expected results through one function. The function
 * toGuiUri gets more: besides its tables, it is compared on random input with a regular-expression
 * form of its rules and timed on a long input.
 */
#include "talvano/utils/color_helpers.h"
#include "talvano/utils/convert_map.h"
#include "talvano/utils/format_helpers.h"
#include "talvano/utils/history_date.h"
#include "talvano/utils/new_window_dimensions.h"
#include "talvano/utils/number_conversion.h"
#include "talvano/utils/random_string.h"
#include "talvano/utils/user_state_helpers.h"
#include "talvano/utils/validate_if_empty.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <stdexcept>

namespace {

using pbxrest::UserState;
using talvano::Design;

// Keeps only debug messages and ignores other levels, so a test can compare the exact list of
// debug lines. The override would hide the inherited log overloads, which the using declaration
// brings back.
class RecordingLog final : public platform::Logger {
public:
    using Logger::log;
    void log(platform::LogLevel level, const QString& message) override {
        if (level == platform::LogLevel::debug)
            debug << message;
    }
    QStringList debug;
};

TEST(ConvertMap, NestedMapsAndMapsInListsBecomeTextKeyedMaps) {
    QVariantHash inner{{QStringLiteral("id"), 7}};
    QVariantHash deeper{{QStringLiteral("x"), QVariantHash{{QStringLiteral("y"), true}}}};
    const QVariantList list{QVariant(inner), 5, QVariantList{QVariant(inner)}};
    const QVariantHash outer{{QStringLiteral("contact"), inner},
                             {QStringLiteral("deep"), deeper},
                             {QStringLiteral("numbers"), list},
                             {QStringLiteral("name"), QStringLiteral("ann")}};

    const QVariantMap out = talvano::convertMap(outer);

    EXPECT_EQ(out.value(QStringLiteral("name")).toString(), "ann");
    // The stored type is checked itself, because a value read through toMap() does not show which
    // type was held.
    ASSERT_EQ(out.value(QStringLiteral("contact")).typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(out.value(QStringLiteral("contact")).toMap().value(QStringLiteral("id")).toInt(), 7);
    const QVariant deep = out.value(QStringLiteral("deep")).toMap().value(QStringLiteral("x"));
    EXPECT_EQ(deep.typeId(), QMetaType::QVariantMap) << "maps inside maps are converted too";
    const QVariantList numbers = out.value(QStringLiteral("numbers")).toList();
    ASSERT_EQ(numbers.size(), 3);
    EXPECT_EQ(numbers[0].typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(numbers[1].toInt(), 5);
    // Conversion reaches the maps that are direct elements of a list but does not enter a list
    // inside a list, so this one remains a QVariantHash.
    EXPECT_EQ(numbers[2].toList()[0].typeId(), QMetaType::QVariantHash) << "only map elements of a list";

    // A value that is not a map at all is an error, not an empty result.
    EXPECT_THROW((void)talvano::convertMap(QVariant(3)), std::invalid_argument);
}

// Sixteen bytes make 24 Base64 characters: 15 bytes fill 20, the last byte takes two more, and
// "==" pads the group. The URL-safe alphabet has - and _ in place of + and /.
TEST(RandomString, TwentyFourUrlSafeCharactersOfBytesBelow255) {
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString text = talvano::randomString();
        ASSERT_EQ(text.size(), 24) << text.toStdString();
        ASSERT_TRUE(text.endsWith(QLatin1String("=="))) << text.toStdString();
        ASSERT_FALSE(text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('/')));
        const QByteArray bytes = QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding);
        ASSERT_EQ(bytes.size(), 16);
        // If 255 could occur as often as other values, about 125 of the 32000 bytes drawn here
        // would have it, so the loop would almost surely catch it.
        for (const char byte : bytes)
            ASSERT_NE(static_cast<unsigned char>(byte), 255u) << text.toStdString();
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST(NewWindowDimensions, SizesByWindowTypeAndScreen) {
    struct Case {
        talvano::WindowType type;
        std::optional<QSizeF> screen;
        double width;
        double height;
        const char* logged;
    };
    using talvano::WindowType;
    // On the 3840 x 2160 screen the chat window gets 768 x 720, a fifth of the width and a third
    // of the height. On 1920 x 1080 those shares would be 384 and 360, and 400 x 600 is expected
    // instead. The file transfer window is 960 wide there, half of the screen, and 700 without a
    // screen.
    const Case cases[] = {
        {WindowType::chat, QSizeF(1920, 1080), 400, 600, "opening chat window in 400 x 600"},
        {WindowType::fileTransfer, QSizeF(1920, 1080), 960, 350, "opening fileTransfer window in 960 x 350"},
        {WindowType::chat, std::nullopt, 400, 600, "opening chat window in 400 x 600"},
        {WindowType::fileTransfer, std::nullopt, 700, 350, "opening fileTransfer window in 700 x 350"},
        // Larger than the screen: the screen less 100.
        {WindowType::chat, QSizeF(390, 500), 290, 400, "opening chat window in 290 x 400"},
        {WindowType::chat, QSizeF(3840, 2160), 768, 720, "opening chat window in 768 x 720"},
    };
    for (const Case& c : cases) {
        RecordingLog log;
        std::optional<talvano::ScreenInfo> screen;
        if (c.screen)
            screen = talvano::ScreenInfo{QRectF(QPointF(0, 0), *c.screen), 1.0};
        const auto size = talvano::newWindowDimensions(c.type, screen, log);
        EXPECT_EQ(size[0], c.width) << c.logged;
        EXPECT_EQ(size[1], c.height) << c.logged;
        EXPECT_EQ(log.debug, QStringList{QString::fromLatin1(c.logged)});
    }
    RecordingLog log;
    // A try block instead of EXPECT_THROW, because the message itself is compared.
    try {
        (void)talvano::newWindowDimensions(WindowType::main, std::nullopt, log);
        ADD_FAILURE() << "main must fail";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "cannot not create main window from main window");
    }
}

TEST(HistoryDateStringToDate, WallClockOfTheTextMarkedUtcElseTheFallback) {
    const QDateTime fallback(QDate(1999, 1, 1), QTime(0, 0), Qt::LocalTime);
    const QDateTime tenFifteen(QDate(2024, 3, 1), QTime(10, 15), QTimeZone::utc());
    struct Case {
        std::optional<QString> text;
        QDateTime expected;
    };
    // The offset is dropped, not applied: 10:15 at +03:00 becomes 10:15 UTC, where a real
    // conversion would give 07:15. The offset must still be there in digits, so text without one,
    // with Z or with letters in it returns the fallback.
    const Case cases[] = {
        {QStringLiteral("2024-03-01T10:15:00+03:00"), tenFifteen},
        {QStringLiteral("2024-03-01T10:15:00-05:00"), tenFifteen},
        {QStringLiteral("2024-03-01T23:30:00+05:30"),
         QDateTime(QDate(2024, 3, 1), QTime(23, 30), QTimeZone::utc())},
        {QStringLiteral("2024-03-01T00:10:00-02:00"),
         QDateTime(QDate(2024, 3, 1), QTime(0, 10), QTimeZone::utc())},
        {QStringLiteral("2024-03-01T10:15:00"), fallback},
        {QStringLiteral("2024-03-01T10:15:00Z"), fallback},
        {QStringLiteral("2024-03-01T10:15:00+ab:cd"), fallback},
        {QStringLiteral("yesterday"), fallback},
        {QString(), fallback},
        {std::nullopt, fallback},
    };
    for (const Case& c : cases) {
        const QDateTime got = talvano::historyDateStringToDate(c.text);
        const std::string label = c.text ? c.text->toStdString() : "none";
        EXPECT_EQ(got, c.expected) << label;
        // Equality of QDateTime compares moments, so the time specification and the clock time are
        // checked on their own.
        EXPECT_EQ(got.timeSpec(), c.expected.timeSpec()) << label;
        EXPECT_EQ(got.time(), c.expected.time()) << label;
    }
}

TEST(UserStateTexts, StringToUserStateTable) {
    struct Case {
        std::optional<QString> text;
        UserState state;
    };
    // Upper-case letters are accepted, as "Busy" and "OP_BREAK" show. "Busy", "away" and "op_away"
    // lead to the same state, and text that is unrecognised, empty or missing leads to offline.
    const Case cases[] = {
        {QStringLiteral("Busy"), UserState::opAway},
        {QStringLiteral("away"), UserState::opAway},
        {QStringLiteral("op_away"), UserState::opAway},
        {QStringLiteral("OP_BREAK"), UserState::opBreak},
        {QStringLiteral("op_alerting"), UserState::opAlerting},
        {QStringLiteral("op_talking"), UserState::opTalking},
        {QStringLiteral("op_aftercall"), UserState::opAftercall},
        {QStringLiteral("op_connected"), UserState::opConnected},
        {QStringLiteral("op_outbound"), UserState::opOutbound},
        {QStringLiteral("Online"), UserState::online},
        {QStringLiteral("Offline"), UserState::offline},
        {QStringLiteral(""), UserState::offline},
        {QStringLiteral("dnd"), UserState::offline},
        {std::nullopt, UserState::offline},
    };
    for (const Case& c : cases)
        EXPECT_EQ(talvano::stringToUserState(c.text), c.state) << (c.text ? c.text->toStdString() : "none");
}

TEST(UserStateTexts, UserStateToStringTable) {
    talvano::TalvanoLocalizations texts; // English before any load
    // The texts are not unique: opTalking and opConnected share "Talking", and the unknown state
    // reads "Offline", so a state cannot be recovered from its text.
    const std::pair<UserState, const char*> cases[] = {
        {UserState::online, "Online"},       {UserState::opAlerting, "Alerting"},
        {UserState::opTalking, "Talking"},   {UserState::opAftercall, "Aftercall work"},
        {UserState::opConnected, "Talking"}, {UserState::opBreak, "Break"},
        {UserState::opAway, "Away"},         {UserState::opOutbound, "Outbound"},
        {UserState::offline, "Offline"},     {UserState::swaggerGeneratedUnknown, "Offline"},
    };
    for (const auto& [state, text] : cases)
        EXPECT_EQ(talvano::userStateToString(state, texts), QString::fromLatin1(text)) << text;
}

TEST(UserStateDecor, ColoursAndIconsPerDesignAndOperatorFlag) {
    struct Case {
        UserState state;
        bool isOperator;
        QRgb korvel;
        QRgb velmor;
        const char* icon; // nullptr: none
    };
    // The operator flag switches online and opAlerting between two colours: in korvel 0xFF69E0A0
    // for an operator and 0xFF0068B4 otherwise. The other states are tried with one value of the
    // flag, so their rows do not show whether it matters there.
    const Case cases[] = {
        {UserState::online, true, 0xFF69E0A0, 0xFF32C832, nullptr},
        {UserState::online, false, 0xFF0068B4, 0xFF527EDB, nullptr},
        {UserState::opAlerting, true, 0xFF69E0A0, 0xFF32C832, "status_op_alerting.svg"},
        {UserState::opAlerting, false, 0xFF0068B4, 0xFF527EDB, "status_op_alerting.svg"},
        {UserState::opTalking, false, 0xFF0068B4, 0xFF527EDB, "status_op_talking.svg"},
        {UserState::opAftercall, false, 0xFF69E0A0, 0xFF32C832, "status_op_aftercall.svg"},
        {UserState::opConnected, true, 0xFF69E0A0, 0xFF32C832, "status_op_connected.svg"},
        {UserState::opBreak, true, 0xFFF86167, 0xFFCD3C14, "status_op_break.svg"},
        {UserState::opAway, false, 0xFFFFA556, 0xFFFF7900, "status_op_away.svg"},
        {UserState::opOutbound, true, 0xFFF86167, 0xFFCD3C14, "status_op_away.svg"},
    };
    for (const Case& c : cases) {
        for (const Design design : {Design::korvel, Design::velmor}) {
            const auto decor = talvano::userStateDecor(c.state, c.isOperator, design);
            const QRgb expected = design == Design::korvel ? c.korvel : c.velmor;
            EXPECT_EQ(decor.color.rgba(), expected) << static_cast<int>(c.state) << " " << c.isOperator;
            if (c.icon) {
                // Icons come from the korvel folder for both designs; only the colour follows the
                // design argument.
                EXPECT_EQ(decor.icon, QStringLiteral("assets/korvel/x16x16/") + QLatin1String(c.icon));
            } else {
                EXPECT_EQ(decor.icon, std::nullopt);
            }
        }
    }
    // These states have the same base colour as a non-operator who is online, even for an
    // operator, but at alpha 64, about a quarter opaque. The rgb() value leaves alpha out, so the
    // two are compared separately.
    for (const UserState state : {UserState::offline, UserState::swaggerGeneratedUnknown}) {
        const auto korvel = talvano::userStateDecor(state, true, Design::korvel);
        EXPECT_EQ(korvel.color.rgb(), QColor::fromRgba(0xFF0068B4).rgb());
        EXPECT_EQ(korvel.color.alpha(), 64);
        EXPECT_EQ(korvel.icon, std::nullopt);
        EXPECT_EQ(talvano::userStateDecor(state, false, Design::velmor).color.rgb(),
                  QColor::fromRgba(0xFF527EDB).rgb());
    }
}

TEST(ColorHelpers, LightnessShiftsClampedInHsl) {
    struct Case {
        QColor in;
        bool darken;
        float lightness;
    };
    // Darkening lowers the lightness by 0.2 (0.5 to 0.3) and lightening raises it by 0.25 (0.5 to
    // 0.75). The last two rows pass the ends, 0.1 - 0.2 and 0.9 + 0.25, and stop at 0 and 1.
    const Case cases[] = {
        {QColor::fromHslF(0.5f, 0.5f, 0.5f), true, 0.3f},
        {QColor::fromHslF(0.5f, 0.5f, 0.5f), false, 0.75f},
        {QColor::fromHslF(0.1f, 0.4f, 0.1f), true, 0.0f},
        {QColor::fromHslF(0.1f, 0.4f, 0.9f), false, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(talvano::darkenColor(c.in, c.darken).lightnessF(), c.lightness, 0.01);
        // The hue has to survive even where the result is black or white, so the colour must stay
        // in HSL form; in RGB, black and white have no hue.
        EXPECT_NEAR(talvano::darkenColor(c.in, c.darken).hslHueF(), c.in.hslHueF(), 0.01);
    }
    // The text colour is the given one darkened by 0.2, again stopping at 0: 0.5 gives 0.3 and
    // 0.15 gives 0.
    EXPECT_NEAR(talvano::getColorForText(QColor::fromHslF(0.6f, 0.5f, 0.5f)).lightnessF(), 0.3, 0.01);
    EXPECT_NEAR(talvano::getColorForText(QColor::fromHslF(0.6f, 0.5f, 0.15f)).lightnessF(), 0.0, 0.01);
    QColor translucent = QColor::fromHslF(0.6f, 0.5f, 0.5f);
    // A colour rebuilt from hue, saturation and lightness alone would be opaque, so alpha has to
    // be carried over.
    translucent.setAlpha(100);
    EXPECT_EQ(talvano::getColorForText(translucent).alpha(), 100);
}

TEST(ValidateIfEmpty, EmptyGivesTheFieldErrorBlanksCount) {
    talvano::TalvanoLocalizations texts;
    struct Case {
        std::optional<QString> value;
        std::optional<QString> error;
    };
    // A single blank counts as content and passes. The label is passed as "Username" and appears
    // in lower case in the message.
    const Case cases[] = {
        {QStringLiteral(""), QStringLiteral("Field username cannot be empty")},
        {std::nullopt, QStringLiteral("Field username cannot be empty")},
        {QStringLiteral(" "), std::nullopt},
        {QStringLiteral("ann"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(talvano::validateIfEmpty(c.value, QStringLiteral("Username"), texts), c.error);
}

TEST(NumberConversion, ToSipUriRulesInOrder) {
    const QString domain = QStringLiteral("demo.example");
    const std::pair<const char*, const char*> cases[] = {
        {"sip:101@other.example", "sip:101@other.example"},
        {"sip:101", "sip:101@demo.example"},
        {"101@other.example", "sip:101@other.example"},
        {"101@", "sip:101@demo.example"},
        {"101", "sip:101@demo.example"},
        {"+7 900", "sip:+7 900@demo.example"},
    };
    for (const auto& [number, uri] : cases)
        EXPECT_EQ(talvano::toSipUri(QString::fromLatin1(number), domain), QString::fromLatin1(uri)) << number;
}

TEST(NumberConversion, ToSipUriEdgeCasesAreConvertedAsTheyAre) {
    const QString domain = QStringLiteral("dom");
    // "@other" has no login before the @, so the whole text is used as the login. The prefix is
    // matched in lower case only, so "SIP:100" is taken as a login too and gets a second prefix.
    // Blanks are not trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"100", "sip:100@dom"},
        {"sip:100", "sip:100@dom"},
        {"sip:100@other", "sip:100@other"},
        {"100@other", "sip:100@other"},
        {"100@", "sip:100@dom"},
        {"@other", "sip:@other@dom"},
        {"SIP:100", "sip:SIP:100@dom"},
        {"", "sip:@dom"},
        {"sip:a@b@c", "sip:a@b@c"},
        {"a@b@c", "sip:a@b@c"},
        {" 100 ", "sip: 100 @dom"},
        // The dot stops at a line break: neither the login nor the domain pattern sees across it.
        {"100\n@other", "sip:100\n@other@dom"},
        {"sip:\n100", "sip:sip:\n100@dom"},
    };
    for (const auto& [number, uri] : cases)
        EXPECT_EQ(talvano::toSipUri(QString::fromLatin1(number), domain), QString::fromLatin1(uri)) << number;
}

TEST(NumberConversion, ToGuiUriTable) {
    // The domain and a display name are removed for showing. For the login __callback the quoted
    // name is shown in its place, less a leading 8: 89001234567 becomes 9001234567, while 7001
    // stays as it is. Without a quoted name, __callback itself remains.
    const std::pair<const char*, const char*> cases[] = {
        {"sip:101@demo.example", "101"},
        {"\"Ann\" <sip:101@demo.example>", "101"},
        {"101@demo.example", "101"},
        {"101", "101"},
        {"\"89001234567\" <sip:__callback@demo.example>", "9001234567"},
        {"\"7001\" <sip:__callback@demo.example>", "7001"},
        {"sip:__callback@demo.example", "__callback"},
    };
    for (const auto& [address, shown] : cases)
        EXPECT_EQ(talvano::toGuiUri(QString::fromLatin1(address)), QString::fromLatin1(shown)) << address;
}

TEST(NumberConversion, ToGuiUriEdgeCases) {
    // The table writes a line break as a backslash and n, and this turns it into a real one.
    const auto unescape = [](const char* text) {
        return QString::fromLatin1(text).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    };
    // The login reaches to the last @, so "sip:a@b@c" gives a@b. An empty login does not count, so
    // "@dom" comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"sip:100@dom", "100"},
        {"\"Ivan\" <sip:100@dom>", "100"},
        {"\"812\" <sip:__callback@dom>", "12"},
        {"\"912\" <sip:__callback@dom>", "912"},
        {"<sip:__callback@dom>", "__callback"},
        {"", ""},
        {"@dom", "@dom"},
        {"sip:a@b@c", "a@b"},
        {"sip:sip:100@dom", "100"},
        {"x\\nsip:100@dom", "x\\n100@dom"},
    };
    for (const auto& [address, shown] : cases)
        EXPECT_EQ(talvano::toGuiUri(unescape(address)), unescape(shown)) << address;
}

// The rules of toGuiUri as regular expressions, to compare the scans with.
QString toGuiUriByPatterns(const QString& address, bool* quoted) {
    // The group (.+) runs to the last @ it can reach. Without the multiline option ^ is the start
    // of the text and a dot stops at a line break, so in "x\nsip:100@dom" nothing matches and the
    // whole address stays the candidate.
    static const QRegularExpression afterSip(QStringLiteral("^.*sip:(.+)@"));
    static const QRegularExpression beforeAt(QStringLiteral("^(.+)@"));
    // At least one character must stand between the closing quote and "<sip:", because of the
    // second .+ in the pattern.
    static const QRegularExpression quotedName(QStringLiteral("\"(.+)\".+<sip:"));
    const auto group1 = [](const QString& text, const QRegularExpression& pattern) -> std::optional<QString> {
        const auto match = pattern.match(text);
        return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
    };
    const bool hasSip = address.contains(QLatin1String("sip:"));
    QString candidate = group1(address, hasSip ? afterSip : beforeAt).value_or(address);
    if (candidate == QLatin1String("__callback")) {
        if (auto name = group1(address, quotedName)) {
            if (name->startsWith(QLatin1Char('8')))
                name->remove(0, 1);
            candidate = *name;
            *quoted = true;
        }
    }
    // Removes every remaining "sip:", which is why "x\nsip:100@dom" ends as "x\n100@dom".
    return candidate.remove(QLatin1String("sip:"));
}

TEST(NumberConversion, ToGuiUriGivesWhatItsPatternsGiveOnShortAddresses) {
    // Short texts of the pieces the rules look at, around a call-back address half the time:
    // every placement of lines, quotes, "<sip:" and "@".
    const QString pieces[] = {QStringLiteral("\""),  QStringLiteral("<sip:"), QStringLiteral("sip:"),
                              QStringLiteral("@"),   QStringLiteral("\n"),    QStringLiteral("x"),
                              QStringLiteral("8"),   QStringLiteral("<"),     QStringLiteral("__callback"),
                              QStringLiteral("\"8"), QStringLiteral("\" <")};
    // A fixed seed gives the same generator sequence on each run, so a failure can be repeated.
    std::mt19937 random(20);
    std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> length(0, 6);
    const auto some = [&](bool withAt) {
        QString text;
        for (int n = length(random); n > 0; --n) {
            const QString& p = pieces[piece(random)];
            // Leaving out @ keeps the one in the appended call-back address the last, so the login
            // match can end there.
            if (withAt || p != QLatin1String("@"))
                text += p;
        }
        return text;
    };
    int quotedNames = 0;
    for (int i = 0; i < 50000; ++i) {
        QString address = some(true);
        if (random() % 2)
            address += QStringLiteral("sip:__callback@") + some(false);
        bool quoted = false;
        const QString expected = toGuiUriByPatterns(address, &quoted);
        ASSERT_EQ(talvano::toGuiUri(address), expected) << address.toStdString();
        quotedNames += quoted;
    }
    // Without this count the comparison could pass without ever taking the branch for quoted
    // names.
    EXPECT_GT(quotedNames, 200) << "the addresses reach the quoted-name rule";
}

TEST(NumberConversion, ToGuiUriOfAnAddressWithManyQuotesTakesLinearTime) {
    // Every quote after the call-back address starts a search for "<sip:" that fails.
    const auto convert = [](int quotes) {
        // The only "<sip:" stands before all but the first quote, so no quoted name matches and
        // __callback stays.
        const QString address = QStringLiteral("\"<sip:__callback@dom>") + QString(quotes, QLatin1Char('"'));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(talvano::toGuiUri(address), QStringLiteral("__callback"));
        return clock.elapsed();
    };
    (void)convert(16000);
    // Patterns that backtrack take seconds for this on any machine; a scan takes about a millisecond.
    EXPECT_LT(convert(64000), 500);
}

TEST(NumberConversion, UnpairedSurrogatesAreReadAsReplacementCharactersSoTheRulesStillApply) {
    // Half a surrogate pair alone is not valid UTF-16; toSipUri is expected to put U+FFFD in its
    // place.
    const QString low(QChar(0xDC00));
    const QString high(QChar(0xD800));
    const QString replaced(QChar(QChar::ReplacementCharacter));
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // One replacement is made for each stray half, so low followed by high, the wrong order, gives
    // two, while the proper pair passes unchanged. With a stray half at the end of the login, the
    // login is still found and the default domain added.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("100@") + low + QStringLiteral("x"),
         QStringLiteral("sip:100@") + replaced + QStringLiteral("x")},
        {QStringLiteral("sip:100@") + high, QStringLiteral("sip:100@") + replaced},
        {QStringLiteral("sip:") + low, QStringLiteral("sip:") + replaced + QStringLiteral("@dom")},
        {QStringLiteral("100") + high + QStringLiteral("@"),
         QStringLiteral("sip:100") + replaced + QStringLiteral("@dom")},
        {high, QStringLiteral("sip:") + replaced + QStringLiteral("@dom")},
        {low + high + QStringLiteral("@x"),
         QStringLiteral("sip:") + replaced + replaced + QStringLiteral("@x")},
        {QStringLiteral("100@") + pair, QStringLiteral("sip:100@") + pair},
    };
    for (const auto& [number, uri] : cases) {
        const QString converted = talvano::toSipUri(number, QStringLiteral("dom"));
        EXPECT_EQ(converted, uri) << number.toStdString();
        EXPECT_TRUE(converted.isValidUtf16()) << number.toStdString();
    }
}

TEST(NumberConversion, CallTargetsWithControlCharactersOrSpacesAreUnsafe) {
    // Blanks, control characters and the line separator U+2028 make a target fail; letters outside
    // ASCII and an empty target pass. The function toSipUri does convert "+7 900", so a successful
    // conversion does not mean that the target passes here.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("100"), true},
        {QStringLiteral("sip:100@dom"), true},
        {QStringLiteral("+79001234567"), true},
        {QStringLiteral("Иван"), true},
        {QString(), true},
        {QStringLiteral("100\r\nX-Injected: 1"), false},
        {QStringLiteral("100\n"), false},
        {QStringLiteral("1\t00"), false},
        {QStringLiteral("+7 900"), false},
        {QString::fromUtf16(u"100\u2028x"), false},
        {QString(QChar(0)) + QStringLiteral("100"), false},
        {QStringLiteral("100") + QChar(0x7f), false},
    };
    for (const auto& [target, safe] : cases)
        EXPECT_EQ(talvano::isSafeCallTarget(target), safe) << target.toStdString();
}

TEST(FormatHelpers, DurationAndDigest) {
    using namespace std::chrono;
    // Only minutes and seconds are printed. Minutes wrap at 60, so 61 minutes 5 seconds gives
    // 01:05, and the hour of 1:02:03 is dropped. Parts of a second are cut off, not rounded: 999
    // ms gives 00:00.
    const std::pair<milliseconds, const char*> durations[] = {
        {minutes(59) + seconds(59), "59:59"},
        {minutes(61) + seconds(5), "01:05"},
        {hours(1) + minutes(2) + seconds(3), "02:03"},
        {milliseconds(999), "00:00"},
    };
    for (const auto& [duration, text] : durations)
        EXPECT_EQ(talvano::printDuration(duration), QString::fromLatin1(text)) << text;
    EXPECT_EQ(talvano::generateMd5(QStringLiteral("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(talvano::generateMd5(QStringLiteral("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // UTF-8 bytes, not Latin-1.
    EXPECT_EQ(talvano::generateMd5(QString::fromUtf8("\xc3\xa9")), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
}

} // namespace
