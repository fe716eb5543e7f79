#include "model_test_support.h"

#include "pbxrest/vats_api/user_settings.h"

#include <string>

using namespace pbxrest;
using pbxtest::dump;
using pbxtest::expectDecodeError;
using pbxtest::Json;
using pbxtest::parse;

namespace {

// Ninth character U+0421, written as UTF-8 bytes.
const std::string cyrillicKey = "password\xD0\xA1onfirm";
const std::string latinKey = "passwordConfirm";

TEST(PbxUserSettings, OnlyThePin) {
    const auto user = User::fromJson(parse(R"({"pin": "101"})"));
    EXPECT_EQ(user, pbxtest::make<User>([](auto& u) { u.pin = QStringLiteral("101"); }));
    EXPECT_FALSE(user.id);
    EXPECT_FALSE(user.voicemailPrompt);
    EXPECT_FALSE(user.ringtone);
    EXPECT_FALSE(user.greeting);
    EXPECT_TRUE(user.funcgroups.isEmpty());
    EXPECT_EQ(user.state, UserState::swaggerGeneratedUnknown);
    EXPECT_EQ(user.sendType, UserSendType::swaggerGeneratedUnknown);
    EXPECT_EQ(user.recording, UserRecording::swaggerGeneratedUnknown);
    EXPECT_EQ(User::fromJsonFactory(parse(R"({"pin": "101"})")), user);
}

TEST(PbxUserSettings, PasswordConfirmKeyHasACyrillicLetter) {
    ASSERT_EQ(QString::fromUtf8(cyrillicKey.c_str()).at(8), QChar(0x0421));
    const auto cyrillic = User::fromJson(Json{{cyrillicKey, "secret1"}});
    EXPECT_EQ(cyrillic.passwordConfirm, QStringLiteral("secret1"));
    const auto latin = User::fromJson(Json{{latinKey, "secret2"}});
    EXPECT_EQ(latin.passwordConfirm, QString());
    EXPECT_EQ(latin, User{});

    const auto json = cyrillic.toJson();
    EXPECT_TRUE(json.contains(cyrillicKey));
    EXPECT_FALSE(json.contains(latinKey));
    EXPECT_EQ(json[cyrillicKey], "secret1");
    EXPECT_EQ(User::fromJson(json), cyrillic);
}

TEST(PbxUserSettings, RecordingTravelsAsAnInteger) {
    const auto one = User::fromJson(parse(R"({"recording": 1})"));
    EXPECT_EQ(one.recording, UserRecording::value_1);
    EXPECT_EQ(dump(one.toJson()["recording"]), "1");
    for (const char* text : {R"({"recording": "1"})", R"({"recording": 1.0})", R"({"recording": 7})"}) {
        const auto other = User::fromJson(parse(text));
        EXPECT_EQ(other.recording, UserRecording::swaggerGeneratedUnknown) << text;
        EXPECT_TRUE(other.toJson()["recording"].is_null()) << text;
    }
    EXPECT_EQ(User::fromJson(parse(R"({"recording": 2})")).recording, UserRecording::value_2);
}

TEST(PbxUserSettings, IntegersAndFlagsAreNotInterchangeable) {
    EXPECT_EQ(User::fromJson(parse(R"({"isOperator": 1, "isSupervisor": 0, "isRoot": true})")).isOperator, 1);
    expectDecodeError<User>(R"({"isOperator": true})", "User", "isOperator");
    expectDecodeError<User>(R"({"isSupervisor": false})", "User", "isSupervisor");
    expectDecodeError<User>(R"({"isRoot": 1})", "User", "isRoot");
    expectDecodeError<User>(R"({"hasFmcNumbers": "true"})", "User", "hasFmcNumbers");
}

TEST(PbxUserSettings, StateAndSendType) {
    const auto user = User::fromJson(parse(R"({"state": "offline", "sendType": "FILE"})"));
    EXPECT_EQ(user.state, UserState::offline);
    EXPECT_EQ(user.sendType, UserSendType::file);
    EXPECT_EQ(dump(user.toJson()["state"]), R"("Offline")");
    EXPECT_EQ(dump(user.toJson()["sendType"]), R"("file")");
    const auto odd = User::fromJson(parse(R"({"state": 3, "sendType": "fax"})"));
    EXPECT_EQ(odd.state, UserState::swaggerGeneratedUnknown);
    EXPECT_EQ(odd.sendType, UserSendType::swaggerGeneratedUnknown);
}

TEST(PbxUserSettings, MediaFilesAndCallGroups) {
    const auto user = User::fromJson(parse(R"({
        "ringtone": {"mediaType": "u_r", "name": "ring"}, "greeting": null,
        "funcgroups": [{"id": 1, "userId": 57, "groupId": 3, "groupName": "Support", "priority": 2},
                       {"id": 2, "userId": 57, "groupId": 4}]})"));
    ASSERT_TRUE(user.ringtone);
    EXPECT_EQ(user.ringtone->mediaType, MediaType::uR);
    EXPECT_FALSE(user.greeting);
    ASSERT_EQ(user.funcgroups.size(), 2);
    EXPECT_EQ(
        user.funcgroups[0],
        (UserFuncgroup{
            .id = 1, .userId = 57, .groupId = 3, .groupName = QStringLiteral("Support"), .priority = 2.0}));
    EXPECT_FALSE(user.funcgroups[1].priority);
    EXPECT_EQ(dump(user.toJson()["greeting"]), "null");
    EXPECT_EQ(User::fromJson(user.toJson()), user);
    for (const char* key : {"id", "userId", "groupId"}) {
        Json group = parse(R"({"id": 1, "userId": 2, "groupId": 3})");
        group.erase(key);
        expectDecodeError<User>(dump(Json{{"funcgroups", Json::array({group})}}), "UserFuncgroup", key);
        group[key] = "1";
        expectDecodeError<User>(dump(Json{{"funcgroups", Json::array({group})}}), "UserFuncgroup", key);
    }
}

TEST(PbxUserSettings, WrittenKeysInDeclarationOrder) {
    EXPECT_EQ(
        pbxtest::keysOf(User{}.toJson()),
        "id,name,password," + cyrillicKey +
            ",sendAccountData,displayName,isSupervisor,isRoot,isOperator,offlineOperator,pin,position,"
            "email,phoneNumber,state,isEmailVerified,callRestrictions,numberExt,extLineId,voicemailEnabled,"
            "voicemailUnreadCount,sendType,isEnterPinRestricted,sendMissedCalls,additionalSpec1,"
            "additionalSpec2,recording,voicemailPrompt,ringtone,greeting,pickupGroupId,fmcNumbersCount,"
            "hasFmcNumbers,funcgroups,ssoAccountLogin");
}

} // namespace
