// The decoding rules every record shares, checked on the records that carry each kind.

#include "model_test_support.h"

#include "pbxrest/vats_api/models.h"
#include "pbxrest/zendra_api/zendra_models.h"

#include <QList>

#include <string>

using namespace pbxrest;
using pbxtest::expectDecodeError;
using pbxtest::Json;
using pbxtest::parse;

namespace {

// Every key the record writes, set to null, must decode like the smallest valid object.
template <typename T> void expectNullLikeMissing(const char* minimal) {
    const Json base = parse(minimal);
    Json allNull = platform::toJson(platform::fromJson<T>(base));
    for (auto& [key, value] : allNull.items())
        if (!base.contains(key))
            value = nullptr;
    SCOPED_TRACE(pbxtest::dump(allNull));
    EXPECT_EQ(platform::fromJson<T>(allNull), platform::fromJson<T>(base));
}

TEST(PbxFieldRules, NullDecodesLikeAMissingKey) {
    expectNullLikeMissing<User>("{}");
    expectNullLikeMissing<AuthData>("{}");
    expectNullLikeMissing<MediaFile>("{}");
    expectNullLikeMissing<DomainSettings>("{}");
    expectNullLikeMissing<ContactUsersGroup>("{}");
    expectNullLikeMissing<ContactUser>(R"({"id": 1})");
    expectNullLikeMissing<AddressGroup>(R"({"id": 1})");
    expectNullLikeMissing<AddressBook>(R"({"groupId": 1, "pin": "1"})");
    expectNullLikeMissing<CallHistory>(R"({"abonent": {}})");
    expectNullLikeMissing<Abonent>("{}");
    expectNullLikeMissing<CallHistory_Record>("{}");
    expectNullLikeMissing<FileData>("{}");

    const auto user = User::fromJson(parse(R"({"name": null, "isSupervisor": null, "isRoot": null,
                                               "callRestrictions": null, "funcgroups": null})"));
    EXPECT_EQ(user.name, QString());
    EXPECT_EQ(user.isSupervisor, 0);
    EXPECT_FALSE(user.isRoot);
    EXPECT_FALSE(user.callRestrictions);
    EXPECT_TRUE(user.funcgroups.isEmpty());
}

TEST(PbxFieldRules, IntegerFieldsRefuseRealsAndRealFieldsTakeIntegers) {
    EXPECT_EQ(User::fromJson(parse(R"({"extLineId": 5})")).extLineId, 5);
    EXPECT_EQ(User::fromJson(parse(R"({"extLineId": -5})")).extLineId, -5);
    for (const char* text : {R"({"extLineId": 5.0})", R"({"extLineId": 5e0})", R"({"extLineId": 5.5})",
                             R"({"extLineId": "5"})", R"({"extLineId": 9223372036854775808})"})
        expectDecodeError<User>(text, "User", "extLineId");

    const auto user = User::fromJson(parse(R"({"callRestrictions": 5, "id": 42})"));
    ASSERT_TRUE(user.callRestrictions);
    EXPECT_EQ(*user.callRestrictions, 5.0);
    EXPECT_EQ(user.id, 42.0);
    EXPECT_EQ(AddressNumber::fromJson(parse(R"({"id": 7})")).id, 7.0);
    EXPECT_EQ(CallHistoryResultSet::fromJson(parse(R"({"totalCount": 2.5})")).totalCount, 2.5);
}

// A value of the wrong JSON type fails the whole answer; the error names the innermost record and
// key, never the value.
TEST(PbxFieldRules, WrongTypesFailNamingRecordAndKeyButNotTheValue) {
    struct Case {
        void (*decode)(std::string_view, const std::string&, const std::string&, const std::string&);
        const char* json;
        const char* record;
        const char* key;
        const char* hidden;
    };
    const Case cases[] = {
        {&expectDecodeError<User>, R"({"pin": 1017})", "User", "pin", "1017"},
        {&expectDecodeError<User>, R"({"isOperator": true})", "User", "isOperator", ""},
        {&expectDecodeError<User>, R"({"isRoot": 1})", "User", "isRoot", ""},
        {&expectDecodeError<User>, R"({"password": ["hunter2-secret"]})", "User", "password",
         "hunter2-secret"},
        {&expectDecodeError<User>, R"({"callRestrictions": "57"})", "User", "callRestrictions", "57"},
        {&expectDecodeError<User>, R"({"voicemailPrompt": "tune.wav"})", "User", "voicemailPrompt",
         "tune.wav"},
        {&expectDecodeError<User>, R"({"ringtone": {"name": 17}})", "MediaFile", "name", ""},
        {&expectDecodeError<User>, R"({"funcgroups": {}})", "User", "funcgroups", ""},
        {&expectDecodeError<User>, R"({"funcgroups": ["group-one"]})", "User", "funcgroups", "group-one"},
        {&expectDecodeError<User>, R"({"funcgroups": [{"id": 1, "userId": 2}]})", "UserFuncgroup", "groupId",
         ""},
        {&expectDecodeError<User>, R"({"funcgroups": [{"id": "1", "userId": 2, "groupId": 3}]})",
         "UserFuncgroup", "id", ""},
        {&expectDecodeError<AuthData>, R"({"token": 98765432})", "AuthData", "token", "98765432"},
        {&expectDecodeError<AuthData>, R"({"refresh_token": {"t": "xyz-refresh"}})", "AuthData",
         "refresh_token", "xyz-refresh"},
        {&expectDecodeError<AuthData>, R"({"user_id": "42"})", "AuthData", "user_id", ""},
        {&expectDecodeError<AuthData>, R"({"is_root": "true"})", "AuthData", "is_root", ""},
        {&expectDecodeError<SuccessfulAuthResponse>, R"({"access_token": 12345})", "SuccessfulAuthResponse",
         "access_token", "12345"},
        {&expectDecodeError<SuccessfulAuthResponse>, R"({"expires_in": 3600.0})", "SuccessfulAuthResponse",
         "expires_in", ""},
        {&expectDecodeError<MediaFile>, "[]", "MediaFile", "", ""},
    };
    for (const auto& c : cases)
        c.decode(c.json, c.record, c.key, c.hidden);
}

template <typename T> void expectRefused(std::string_view text, const std::string& hidden) {
    try {
        (void)platform::fromJsonText<T>(text);
        ADD_FAILURE() << "decoded";
    } catch (const platform::JsonError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find(hidden), std::string::npos) << message;
    }
}

std::string brackets(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// Answers that once crashed the decoder (deep nesting copied recursively) or carried numbers that
// do not fit: each fails as a whole with the decoder's own error, which never shows the input.
TEST(PbxFieldRules, HostileAnswersEndInTheDecodersOwnError) {
    struct Case {
        const char* name;
        void (*decode)(std::string_view, const std::string&);
        std::string json;
        std::string hidden;
    };
    const Case cases[] = {
        {"59 KB of brackets", &expectRefused<DomainSettings>, brackets(30000), "[["},
        {"deep widget settings", &expectRefused<DomainSettings>,
         R"({"widgets": [{"name": "w", "settings": )" + brackets(30000) + "}]}", "[["},
        {"widget settings one level too deep", &expectRefused<DomainSettings>,
         R"({"widgets": [{"name": "w", "settings": )" + brackets(platform::maxJsonNesting - 2) + "}]}", "[["},
        {"deep address-book pin", &expectRefused<QList<AddressGroup>>,
         R"([{"id": 1, "contacts": [{"groupId": 1, "pin": )" + brackets(200) + "}]}]", "[["},
        {"integer field 1e300", &expectRefused<DomainSettings>, R"({"id": 1e300})", "1e300"},
        {"counter 1e400", &expectRefused<DomainSettings>, R"({"counters": {"users": 1e400}})", "1e400"},
        {"user_id 1e400", &expectRefused<AuthData>, R"({"user_id": 1e400, "token": "t"})", "1e400"},
        {"expires_in 1e300", &expectRefused<SuccessfulAuthResponse>, R"({"expires_in": 1e300})", "1e300"},
        {"extLineId beyond 64 bits", &expectRefused<User>, R"({"extLineId": -99999999999999999999})",
         "99999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.decode(c.json, c.hidden);
    }
    // At the bound the value is kept as read.
    const auto widest = DomainSettings::fromJson(
        parse(R"({"widgets": [{"name": "w", "settings": )" + brackets(platform::maxJsonNesting - 3) + "}]}"));
    EXPECT_EQ(pbxtest::dump(widest.widgets[0].settings), brackets(platform::maxJsonNesting - 3));
}

// Widget settings and address-book pins hold arbitrary JSON: objects compare key by key.
TEST(PbxFieldRules, JsonValuesCompareWhateverTheKeyOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {R"({"colour": "red", "size": {"w": 1, "h": 2}})", R"({"size": {"h": 2, "w": 1}, "colour": "red"})",
         true},
        {R"({"colour": "red", "size": 1})", R"({"size": 1, "colour": "blue"})", false},
        {R"([{"a": 1}, {"b": 2}])", R"([{"b": 2}, {"a": 1}])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        const auto settings = [](const char* value) {
            return DomainSettings::fromJson(
                parse(std::string(R"({"widgets": [{"name": "w", "settings": )") + value + "}]}"));
        };
        EXPECT_EQ(settings(c.a) == settings(c.b), c.equal);
        const auto group = [](const char* value) {
            return AddressGroup::fromJson(
                parse(std::string(R"({"id": 1, "contacts": [{"groupId": 2, "pin": )") + value + "}]}"));
        };
        EXPECT_EQ(group(c.a) == group(c.b), c.equal);
        if (c.equal) {
            EXPECT_EQ(settings(c.a).hashCode(), settings(c.b).hashCode());
            EXPECT_EQ(group(c.a).hashCode(), group(c.b).hashCode());
        }
    }
}

TEST(PbxFieldRules, ErrorPathLeadsToTheInnermostField) {
    try {
        (void)platform::fromJson<QList<ContactUsersGroup>>(
            parse(R"([{"users": []}, {"users": [{"id": 1}, {"id": 2, "numbersList": [{"number": 5}]}]}])"));
        FAIL() << "decoded";
    } catch (const platform::JsonDecodeError& error) {
        EXPECT_EQ(error.record(), "ContactUser$NumbersList$Item");
        EXPECT_EQ(error.key(), "number");
        EXPECT_EQ(error.path(), "[1].users[1].numbersList[0].number");
    }
}

TEST(PbxFieldRules, UnknownKeysAreIgnored) {
    const auto file = MediaFile::fromJson(parse(R"({"name": "a", "extra": {"deep": [1, 2]}, "Name": 5})"));
    EXPECT_EQ(file, pbxtest::make<MediaFile>([](auto& f) { f.name = QStringLiteral("a"); }));
}

TEST(PbxFieldRules, MediaFileFromEmptyObjectAndBack) {
    const auto file = MediaFile::fromJson(parse("{}"));
    EXPECT_EQ(file.mediaType, MediaType::swaggerGeneratedUnknown);
    EXPECT_FALSE(file.useCallToRecord);
    EXPECT_EQ(file.name, QString());
    EXPECT_EQ(file.hash, QString());
    EXPECT_EQ(pbxtest::dump(file.toJson()),
              R"({"mediaType":null,"useCallToRecord":false,"name":"","hash":""})");

    const auto music =
        MediaFile::fromJson(parse(R"({"mediaType": "G_H", "useCallToRecord": true, "name": "m"})"));
    EXPECT_EQ(music.mediaType, MediaType::gH);
    EXPECT_EQ(pbxtest::dump(music.toJson()),
              R"({"mediaType":"g_h","useCallToRecord":true,"name":"m","hash":""})");
    EXPECT_EQ(MediaFile::fromJson(music.toJson()), music);
}

} // namespace
