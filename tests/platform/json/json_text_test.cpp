/*
 * Puts the JSON reader and writer through malformed, deeply nested and out-of-range texts, then
 * through ordinary round trips. parseJson() refuses bad syntax and excess depth, and typed
 * decoding refuses values that do not fit their field. Error messages must not quote the input, so
 * the cases plant markers such as "s3cr3t" and search the messages for them. The last tests cover
 * key order, number types and text encoding.
 */
#include "test_records.h"

#include <gtest/gtest.h>

#include <string>

using platform::Json;

namespace {

// nested('[', ']', 2, "0") gives [[0]]; the inner text adds its own depth to the levels.
std::string nested(char open, char close, std::size_t levels, const std::string& inner = {}) {
    return std::string(levels, open) + inner + std::string(levels, close);
}

// nestedObjects(2, "0") gives {"a":{"a":0}}.
std::string nestedObjects(std::size_t levels, const std::string& inner) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i)
        text += R"({"a":)";
    return text + inner + std::string(levels, '}');
}

// Hand-written conversion that trips over nlohmann's own checks.
struct AtReader {
    std::int64_t x = 0;
    // at() throws nlohmann's own exception when "x" is missing; the decoder has to translate it.
    static AtReader fromJson(const Json& json) { return {json.at("x").get<std::int64_t>()}; }
    Json toJson() const { return Json{{"x", x}}; }
};

TEST(JsonText, ParseErrorsGiveOffsetAndKindButNotTheText) {
    struct Case {
        std::string text;
        // Counted from 1. In the first case the brace, the ten characters of the quoted key, the
        // colon and the space take 13 bytes, so the bad "s" is byte 14. Text that stops early
        // reports one past its end: 24 for 23 bytes, 1 for empty text. A number out of range
        // reports 0.
        std::size_t byte;
    };
    const Case cases[] = {
        {R"({"password": s3cr3t-pw})", 14},
        {R"({"password": "s3cr3t-pw)", 24},
        {R"({"pin": 1e99999})", 0},
        {R"({"a": 1} s3cr3t-pw)", 10},
        {"", 1},
        {std::string("{\"s3cr3t\xff-pw\": 1}"), 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            platform::parseJson(std::string_view(c.text));
            ADD_FAILURE() << "parsed";
        } catch (const platform::JsonParseError& error) {
            EXPECT_EQ(error.byte(), c.byte);
            const std::string message = error.what();
            EXPECT_NE(message.find("invalid JSON text"), std::string::npos) << message;
            EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
            EXPECT_EQ(message.find("99999"), std::string::npos) << message;
        }
    }
}

TEST(JsonText, NestingIsBoundedBeforeAnythingWalksTheValue) {
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    // The bound is 100 levels. Brackets inside texts do not count, so a scan must follow escapes:
    // after "\\" the text has ended, after \" it has not. The mixed case reaches 1 + 60 + 60 = 121
    // levels. Brackets that are never closed must be refused for depth, not as a syntax error.
    const Case cases[] = {
        {"arrays at the bound", nested('[', ']', platform::maxJsonNesting), false},
        {"objects at the bound", nestedObjects(platform::maxJsonNesting - 1, "{}"), false},
        {"brackets inside texts", R"(["\"[)" + std::string(200, '[') + R"(\\","{{"])", false},
        {"arrays one deeper", nested('[', ']', platform::maxJsonNesting + 1), true},
        {"arrays one deeper after texts ending in escapes",
         R"(["\\","\"",)" + nested('[', ']', platform::maxJsonNesting) + "]", true},
        {"objects one deeper", nestedObjects(platform::maxJsonNesting, R"({"s3cr3t":1})"), true},
        {"mixed, deep inside a wide value",
         R"({"ok":[1,2],"deep":)" + nested('[', ']', 60, nestedObjects(60, "0")) + "}", true},
        {"59 KB of brackets, closed", nested('[', ']', 30000), true},
        {"59 KB of brackets, never closed", std::string(59000, '['), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.refused) {
            const Json value = platform::parseJson(std::string_view(c.text));
            // The accepted cases contain no spaces between tokens, so writing them back must give
            // exactly the same text.
            EXPECT_EQ(platform::dumpJson(value), c.text);
            continue;
        }
        try {
            platform::parseJson(std::string_view(c.text));
            ADD_FAILURE() << "parsed";
        } catch (const platform::JsonTooDeepError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("nested deeper than 100 levels"), std::string::npos) << message;
            EXPECT_EQ(message.find("[["), std::string::npos) << message;
            EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
        }
    }
}

// Outside text that once crashed, reached undefined behaviour or let a library error (whose text
// quotes the input) through: each ends in the decoder's own error, which never shows the input.
TEST(JsonText, HostileTextsEndInTheDecodersOwnError) {
    struct Case {
        const char* name;
        std::string text;
        // A piece of the input that must not turn up in the message.
        std::string hidden;
    };
    // Left without its closing brace, so that each case can append a key and close the object.
    const std::string base = R"({"requiredReal": 1, "requiredValue": 0, "requiredRecord": {})";
    // 1e400 is too large for a double at all. 1e300 parses, and fails only when an integer is read
    // from it. 18446744073709551615 parses as unsigned but exceeds the signed 64-bit maximum of
    // 9223372036854775807.
    const Case cases[] = {
        {"59 KB of brackets", nested('[', ']', 30000), "[["},
        {"deep required value", base + R"(, "requiredValue": )" + nested('[', ']', 200) + "}", "[["},
        {"real beyond a double", base + R"(, "integer": 1e400})", "1e400"},
        {"negative real beyond a double", base + R"(, "requiredReal": -1e400})", "1e400"},
        {"huge real where an integer is read", base + R"(, "integer": 1e300})", "1e300"},
        {"integer beyond 64 bits", base + R"(, "integer": 123456789012345678901234567890})",
         "123456789012345678901234567890"},
        {"unsigned beyond the signed range", base + R"(, "integer": 18446744073709551615})",
         "18446744073709551615"},
        {"huge integer in a list of texts", base + R"(, "textList": [1e999]})", "1e999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)platform::fromJsonText<jsontest::Kinds>(std::string_view(c.text));
            ADD_FAILURE() << "decoded";
        } catch (const platform::JsonError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.find(c.hidden), std::string::npos) << message;
        }
    }

    // A hand-written reader whose library call fails (out_of_range: a key is missing).
    EXPECT_THROW(platform::fromJson<AtReader>(Json::object()), platform::JsonDecodeError);
    // The same failure inside a list element must be translated too.
    EXPECT_THROW(platform::fromJson<QList<AtReader>>(Json::array({Json{{"y", 1}}})),
                 platform::JsonDecodeError);
    // Narrowing a double that does not fit is undefined: refused.
    EXPECT_THROW(platform::fromJson<float>(Json(1e300)), platform::JsonDecodeError);
    // 2.5 has an exact float form, so an ordinary narrowing still works.
    EXPECT_FLOAT_EQ(platform::fromJson<float>(Json(2.5)), 2.5F);
}

TEST(JsonText, KeepsKeyOrderAndTellsIntegersFromReals) {
    // The keys are deliberately out of alphabetical order. A fraction or an exponent makes a
    // number real even when it is whole, so 5e0 is written back as 5.0 and not as 5.
    const Json j = platform::parseJson(QByteArray(R"({"z": 5, "a": 5.0, "m": 5e0})"));
    EXPECT_EQ(platform::dumpJson(j), R"({"z":5,"a":5.0,"m":5.0})");
    EXPECT_TRUE(j["z"].is_number_integer());
    EXPECT_TRUE(j["a"].is_number_float());
    EXPECT_TRUE(j["m"].is_number_float());
}

TEST(JsonText, NonAsciiTextRoundTripsThroughQString) {
    // The emoji takes two UTF-16 units in a QString but four bytes in UTF-8; the quotes, backslash
    // and line break need escaping.
    const QString text = QStringLiteral("Привет, 世界 🎉 \"quoted\" \\ \n");
    const Json j = Json{{"t", text}};
    EXPECT_EQ(j["t"].get<QString>(), text);
    const QString dumped = platform::dumpJsonText(j);
    EXPECT_EQ(platform::parseJson(dumped)["t"].get<QString>(), text);
    EXPECT_EQ(platform::parseJson(platform::dumpJsonBytes(j)), j);
    // A wrong type raises the decoder's error here too, not the library's.
    EXPECT_THROW(Json(5).get<QString>(), platform::JsonDecodeError);
}

TEST(JsonText, DumpReplacesInvalidUtf8) {
    // 0xFF never occurs in valid UTF-8. The literal is split because "b" is a hex digit and would
    // otherwise join the escape.
    const Json j = std::string("a\xff"
                               "b");
    // The bad byte becomes U+FFFD, which is EF BF BD in UTF-8, and the text around it is kept.
    EXPECT_EQ(platform::dumpJson(j), "\"a\xEF\xBF\xBD"
                                     "b\"");
}

} // namespace
