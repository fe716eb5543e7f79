#include "test_records.h"

#include <gtest/gtest.h>

#include <string>

using platform::Json;

namespace {

TEST(JsonText, ParseErrorsGiveOffsetAndKindButNotTheText) {
    struct Case {
        std::string text;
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

TEST(JsonText, KeepsKeyOrderAndTellsIntegersFromReals) {
    const Json j = platform::parseJson(QByteArray(R"({"z": 5, "a": 5.0, "m": 5e0})"));
    EXPECT_EQ(platform::dumpJson(j), R"({"z":5,"a":5.0,"m":5.0})");
    EXPECT_TRUE(j["z"].is_number_integer());
    EXPECT_TRUE(j["a"].is_number_float());
    EXPECT_TRUE(j["m"].is_number_float());
}

TEST(JsonText, NonAsciiTextRoundTripsThroughQString) {
    const QString text = QStringLiteral("Привет, 世界 🎉 \"quoted\" \\ \n");
    const Json j = Json{{"t", text}};
    EXPECT_EQ(j["t"].get<QString>(), text);
    const QString dumped = platform::dumpJsonText(j);
    EXPECT_EQ(platform::parseJson(dumped)["t"].get<QString>(), text);
    EXPECT_EQ(platform::parseJson(platform::dumpJsonBytes(j)), j);
    EXPECT_THROW(Json(5).get<QString>(), platform::JsonDecodeError);
}

TEST(JsonText, DumpReplacesInvalidUtf8) {
    const Json j = std::string("a\xff"
                               "b");
    EXPECT_EQ(platform::dumpJson(j), "\"a\xEF\xBF\xBD"
                                     "b\"");
}

} // namespace
