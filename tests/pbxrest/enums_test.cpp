#include "model_test_support.h"

#include "pbxrest/vats_api/models.h"

#include <functional>
#include <optional>

using namespace pbxrest;
using pbxtest::Json;
using pbxtest::parse;

namespace {

TEST(PbxEnums, TextEnumerationsMatchIgnoringCaseAndMapTheRestToUnknown) {
    struct Case {
        const char* json; // nullptr: nothing
        std::function<bool(const Json*)> check;
    };
    const Case cases[] = {
        {R"("ONLINE")", [](const Json* v) { return userStateFromJson(v) == UserState::online; }},
        {R"("online")", [](const Json* v) { return userStateFromJson(v) == UserState::online; }},
        {R"("Online")", [](const Json* v) { return userStateFromJson(v) == UserState::online; }},
        {R"("OP_Talking")", [](const Json* v) { return userStateFromJson(v) == UserState::opTalking; }},
        {R"("opTalking")",
         [](const Json* v) { return userStateFromJson(v) == UserState::swaggerGeneratedUnknown; }},
        {R"("offline")", [](const Json* v) { return userStateFromJson(v) == UserState::offline; }},
        {"1", [](const Json* v) { return userStateFromJson(v) == UserState::swaggerGeneratedUnknown; }},
        {"null", [](const Json* v) { return userStateFromJson(v) == UserState::swaggerGeneratedUnknown; }},
        {nullptr, [](const Json* v) { return userStateFromJson(v) == UserState::swaggerGeneratedUnknown; }},
        {"[]", [](const Json* v) { return numberTypeFromJson(v) == NumberType::swaggerGeneratedUnknown; }},
        {R"("Mobile")", [](const Json* v) { return numberTypeFromJson(v) == NumberType::mobile; }},
        {R"("HOME")", [](const Json* v) { return numberTypeFromJson(v) == NumberType::home; }},
        {R"("On_Alert")",
         [](const Json* v) {
             return domainSettingsTdosDefenceFromJson(v) == DomainSettingsTdosDefence::onAlert;
         }},
        {R"("alert")",
         [](const Json* v) {
             return domainSettingsTdosDefenceFromJson(v) ==
                    DomainSettingsTdosDefence::swaggerGeneratedUnknown;
         }},
        {R"("I_F")", [](const Json* v) { return mediaTypeFromJson(v) == MediaType::_iF; }},
        {R"("i_PSH")", [](const Json* v) { return mediaTypeFromJson(v) == MediaType::iPsh; }},
        {R"("i_p")",
         [](const Json* v) { return mediaTypeFromJson(v) == MediaType::swaggerGeneratedUnknown; }},
        {R"("LINK")", [](const Json* v) { return userSendTypeFromJson(v) == UserSendType::link; }},
        {R"("No")", [](const Json* v) { return userSendTypeFromJson(v) == UserSendType::no; }},
        // Non-ASCII text goes the slow way and still matches nothing here.
        {R"("Онлайн")",
         [](const Json* v) { return userStateFromJson(v) == UserState::swaggerGeneratedUnknown; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json ? c.json : "nothing");
        std::optional<Json> value;
        if (c.json)
            value = parse(c.json);
        EXPECT_TRUE(c.check(value ? &*value : nullptr));
    }
}

TEST(PbxEnums, DefaultMemberAppliesOnlyWhenTheValueIsNotText) {
    const Json missing;
    EXPECT_EQ(addressGroupOwnerTypeOwnerTypeFromJson(nullptr), AddressGroupOwnerType::usergroup);
    EXPECT_EQ(addressGroupOwnerTypeOwnerTypeFromJson(missing), AddressGroupOwnerType::usergroup);
    EXPECT_EQ(addressGroupOwnerTypeOwnerTypeFromJson(parse("7")), AddressGroupOwnerType::usergroup);
    EXPECT_EQ(addressGroupOwnerTypeOwnerTypeFromJson(parse(R"("DomainGroup")")),
              AddressGroupOwnerType::domaingroup);
    // A text that matches nothing is unknown, not the default.
    EXPECT_EQ(addressGroupOwnerTypeOwnerTypeFromJson(parse(R"("company")")),
              AddressGroupOwnerType::swaggerGeneratedUnknown);
    EXPECT_EQ(addressGroupOwnerTypeFromJson(nullptr), AddressGroupOwnerType::swaggerGeneratedUnknown);
    EXPECT_EQ(userStateFromJson(parse("true"), UserState::offline), UserState::offline);
}

TEST(PbxEnums, UserRecordingTakesJsonIntegersOnly) {
    const std::pair<const char*, UserRecording> cases[] = {
        {"0", UserRecording::value_0},
        {"1", UserRecording::value_1},
        {"2", UserRecording::value_2},
        {"3", UserRecording::swaggerGeneratedUnknown},
        {"-1", UserRecording::swaggerGeneratedUnknown},
        {"2.0", UserRecording::swaggerGeneratedUnknown},
        {R"("2")", UserRecording::swaggerGeneratedUnknown},
        {"18446744073709551615", UserRecording::swaggerGeneratedUnknown},
        {"null", UserRecording::swaggerGeneratedUnknown},
    };
    for (const auto& [text, member] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(userRecordingFromJson(parse(text)), member);
    }
    EXPECT_EQ(userRecordingToJson(UserRecording::value_1), std::optional<std::int64_t>(1));
    EXPECT_EQ(userRecordingToJson(UserRecording::swaggerGeneratedUnknown), std::nullopt);
    EXPECT_EQ(platform::toJson(UserRecording::value_2), Json(2));
}

TEST(PbxEnums, WireValuesAndUnknownWrittenAsNothing) {
    EXPECT_EQ(userStateToJson(UserState::online), QStringLiteral("Online"));
    EXPECT_EQ(userStateToJson(UserState::opTalking), QStringLiteral("op_talking"));
    EXPECT_EQ(userStateToJson(UserState::offline), QStringLiteral("Offline"));
    EXPECT_EQ(userStateToJson(UserState::swaggerGeneratedUnknown), std::nullopt);
    EXPECT_EQ(numberTypeToJson(NumberType::ip), QStringLiteral("ip"));
    EXPECT_EQ(mediaTypeToJson(MediaType::_iF), QStringLiteral("i_f"));
    EXPECT_EQ(domainSettingsTdosDefenceToJson(DomainSettingsTdosDefence::onAlert),
              QStringLiteral("on_alert"));
    EXPECT_EQ(addressGroupOwnerTypeToJson(AddressGroupOwnerType::usergroup), QStringLiteral("usergroup"));
    EXPECT_EQ(userSendTypeToJson(UserSendType::swaggerGeneratedUnknown), std::nullopt);
    EXPECT_TRUE(platform::toJson(NumberType::swaggerGeneratedUnknown).is_null());
    EXPECT_EQ(platform::toJson(NumberType::office), Json("office"));
}

TEST(PbxEnums, TextFormIsEnumerationDotMember) {
    EXPECT_EQ(platform::enumText(UserState::opTalking), QStringLiteral("UserState.opTalking"));
    EXPECT_EQ(platform::enumText(NumberType::swaggerGeneratedUnknown),
              QStringLiteral("NumberType.swaggerGeneratedUnknown"));
    EXPECT_EQ(platform::enumText(MediaType::_iF), QStringLiteral("MediaType.$iF"));
    EXPECT_EQ(platform::enumText(UserRecording::value_0), QStringLiteral("UserRecording.value_0"));
    EXPECT_EQ(platform::enumText(DomainToolsIframeUrlGetTool::userWebCab),
              QStringLiteral("DomainToolsIframeUrlGetTool.userWebCab"));
}

// Screens select icons and colours by these positions.
TEST(PbxEnums, NumberTypeAndUserStatePositions) {
    EXPECT_EQ(static_cast<int>(NumberType::swaggerGeneratedUnknown), 0);
    EXPECT_EQ(static_cast<int>(NumberType::mobile), 1);
    EXPECT_EQ(static_cast<int>(NumberType::office), 2);
    EXPECT_EQ(static_cast<int>(NumberType::ip), 3);
    EXPECT_EQ(static_cast<int>(NumberType::other), 4);
    EXPECT_EQ(static_cast<int>(NumberType::home), 5);
    const UserState order[] = {UserState::swaggerGeneratedUnknown,
                               UserState::online,
                               UserState::opAlerting,
                               UserState::opTalking,
                               UserState::opAftercall,
                               UserState::opConnected,
                               UserState::opBreak,
                               UserState::opAway,
                               UserState::opOutbound,
                               UserState::offline};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<int>(order[i]), i);
}

TEST(PbxEnums, QueryWireTables) {
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {queryWireValue(UserIdCallHistoryGetDirection::value_0), "0"},
        {queryWireValue(UserIdCallHistoryGetDirection::value_1), "1"},
        {queryWireValue(UserIdCallHistoryGetDirection::value_2), "2"},
        {queryWireValue(UserIdCallHistoryGetDirection::value_3), "3"},
        {queryWireValue(UserIdCallHistoryGetStatus::voicemail), "voicemail"},
        {queryWireValue(UserIdCallHistoryCallIdRecordGetFormat::json), "json"},
        {queryWireValue(UserIdCallHistoryCallIdRecordGetFormat::binary), "binary"},
        {queryWireValue(DomainToolsIframeUrlGetTool::callMe), "call_me"},
        {queryWireValue(DomainToolsIframeUrlGetTool::universalApi), "universal_api"},
        {queryWireValue(DomainToolsIframeUrlGetTool::crmCloud), "crm_cloud"},
        {queryWireValue(DomainToolsIframeUrlGetTool::aicall), "aicall"},
        {queryWireValue(DomainToolsIframeUrlGetTool::deviceConfig), "device_config"},
        {queryWireValue(DomainToolsIframeUrlGetTool::numManagement), "num_management"},
        {queryWireValue(DomainToolsIframeUrlGetTool::speechAnalytics), "speech_analytics"},
        {queryWireValue(DomainToolsIframeUrlGetTool::userWebCab), "user_web_cab"},
    };
    for (const auto& [wire, expected] : cases)
        EXPECT_EQ(wire, QString::fromLatin1(expected));
    // Absent or outside its table: the parameter is left out.
    EXPECT_EQ(queryWireValue(std::optional<UserIdCallHistoryGetStatus>()), std::nullopt);
    EXPECT_EQ(queryWireValue(static_cast<UserIdCallHistoryGetDirection>(9)), std::nullopt);
}

} // namespace
