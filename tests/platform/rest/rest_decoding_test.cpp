#include "rest_test_support.h"

#include "platform/rest/rest_charset.h"
#include "platform/rest/rest_decoders.h"
#include "platform/rest/rest_error.h"

using namespace platform;
using resttest::run;

namespace {

struct Named {
    std::string name;
};

struct Wrapped {
    nlohmann::ordered_json inner;
};

RestDecoders namedDecoders() {
    RestDecoders decoders;
    decoders.registerDecoder<Named>(
        [](const nlohmann::ordered_json& j) { return Named{j.at("name").get<std::string>()}; });
    return decoders;
}

class RestDecodingTest : public resttest::RestFixture {
protected:
    RestResponse answerWith(const std::string& contentType, const std::string& body) {
        fakepbx::ScriptedAnswer scripted = fakepbx::ScriptedAnswer::json(200, body);
        scripted.contentType = contentType;
        server.script("GET", "/webapi/domain/settings", scripted);
        return send(request(HttpMethod::get, QStringLiteral("/domain/settings")));
    }
};

struct CharsetCase {
    const char* contentType;
    std::string body;
};

TEST_F(RestDecodingTest, JsonIsUtf8WithoutCharsetAndFollowsANamedOne) {
    const CharsetCase cases[] = {
        {"application/json", "{\"name\":\"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\"}"},
        {"application/json; charset=utf-8", "{\"name\":\"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\"}"},
        {"application/json; charset=\"UTF-8\"", "{\"name\":\"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\"}"},
        {"application/json;charset=windows-1251", "{\"name\":\"\xA8\xEB\xEA\xE0\"}"},
        {"application/problem+json", "{\"name\":\"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\"}"},
    };
    const RestDecoders decoders = namedDecoders();
    for (const auto& c : cases) {
        const RestResponse answer = answerWith(c.contentType, c.body);
        const auto named = decoders.decodeBody<Named>(answer);
        ASSERT_TRUE(named.has_value()) << c.contentType;
        EXPECT_EQ(named->name, "Ёлка") << c.contentType;
    }
}

TEST_F(RestDecodingTest, BytesInvalidInTheirCharsetFailTheRequestClearly) {
    const CharsetCase cases[] = {
        {"application/json", "{\"name\":\"\xFF\xFE\"}"},
        {"application/json; charset=utf-8", "{\"name\":\"\xC3\x28\"}"},
        {"text/plain; charset=utf-8", "\xE2\x82"},
    };
    for (const auto& c : cases) {
        try {
            answerWith(c.contentType, c.body);
            FAIL() << c.contentType;
        } catch (const RestError& e) {
            EXPECT_EQ(e.kind(), RestErrorKind::decoding);
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(QStringLiteral("UTF-8"))) << e.what();
            EXPECT_TRUE(text.contains(QStringLiteral("GET /webapi/domain/settings"))) << e.what();
        }
    }
}

TEST(RestCharsetTest, TextWithoutCharsetIsLatin1) {
    EXPECT_EQ(RestCharset::decode("caf\xE9", "text/plain"), QString::fromUtf8("café"));
    EXPECT_EQ(RestCharset::decode("caf\xE9", ""), QString::fromUtf8("café"));
    EXPECT_EQ(RestCharset::decode("\xE7\xC4\xD0", "text/plain; charset=koi8-r"), QString::fromUtf8("Гдп"));
}

TEST(RestDecodersTest, DecodesRecordsListsAndRawJson) {
    const RestDecoders decoders = namedDecoders();
    const auto list = decoders.decode<std::vector<Named>>(
        nlohmann::ordered_json::parse(R"([{"name":"a"},null,{"name":"b"}])"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "b");
    const auto raw = decoders.decode<nlohmann::ordered_json>(nlohmann::ordered_json::parse(R"({"url":"x"})"));
    EXPECT_EQ(raw["url"], "x");
    EXPECT_FALSE(decoders.decodeBody<Named>(RestResponse{}).has_value()) << "an empty body has no value";
}

TEST(RestDecodersTest, ShapeAndReaderFailuresAreDecodingErrors) {
    RestDecoders decoders = namedDecoders();
    // A reader that reads JSON kept in a text; the library's own message would quote that text.
    decoders.registerDecoder<Wrapped>([](const nlohmann::ordered_json& j) {
        return Wrapped{nlohmann::ordered_json::parse(j.at("inner").get<std::string>())};
    });
    struct Case {
        std::string text;
        RestErrorKind kind;
        std::string hidden; // from the input; never in the message
    };
    const Case cases[] = {
        {"oops", RestErrorKind::decoding, "oops"},
        {R"([1])", RestErrorKind::decoding, ""},
        {R"({"name":5})", RestErrorKind::decoding, ""},
        {R"({})", RestErrorKind::decoding, ""},
        {R"("text")", RestErrorKind::decoding, ""},
        // Found by fuzzing: nesting that overflowed the stack, numbers that do not fit.
        {std::string(30000, '[') + std::string(30000, ']'), RestErrorKind::decoding, "[["},
        {std::string(59000, '['), RestErrorKind::decoding, "[["},
        {R"({"name":"a","size":1e400})", RestErrorKind::decoding, "1e400"},
        {R"([{"name":"a"},{"name":-1e400}])", RestErrorKind::decoding, "1e400"},
        {R"({"inner":"[\"s3cr3t-value"})", RestErrorKind::decoding, "s3cr3t"},
        {R"({"inner":"[1e400]"})", RestErrorKind::decoding, "1e400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        RestResponse response;
        response.text = QString::fromStdString(c.text);
        try {
            if (c.text.find("inner") != std::string::npos) {
                decoders.decodeBody<Wrapped>(response);
            } else if (c.text.front() == '[') {
                decoders.decodeBody<std::vector<Named>>(response);
            } else {
                decoders.decodeBody<Named>(response);
            }
            ADD_FAILURE() << "decoded";
        } catch (const RestError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            if (!c.hidden.empty()) {
                EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QString::fromStdString(c.hidden)))
                    << e.what();
            }
        }
    }
}

TEST(RestDecodersTest, MissingReaderNamesTheType) {
    RestDecoders decoders;
    try {
        decoders.decode<Named>(nlohmann::ordered_json::object());
        FAIL();
    } catch (const RestError& e) {
        EXPECT_EQ(e.kind(), RestErrorKind::noDecoder);
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Named"))) << e.what();
    }
    EXPECT_TRUE(
        decoders.registerDecoder<Named>([](const nlohmann::ordered_json&) { return Named{"first"}; }));
    EXPECT_FALSE(
        decoders.registerDecoder<Named>([](const nlohmann::ordered_json&) { return Named{"second"}; }));
    EXPECT_EQ(decoders.decode<Named>(nlohmann::ordered_json::object()).name, "first");
}

} // namespace
