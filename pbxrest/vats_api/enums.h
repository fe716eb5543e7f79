/*
 * Defines the PBX enumerations and ties each to the text or number used for it in JSON or in a
 * query. Beside each enum is a jsonEnumTable() overload whose unnamed parameter only selects the
 * table; it has to stay in the enum's namespace so that argument-dependent lookup finds it. A row
 * holds the member, its name and its wire value, the last left out where it equals the name.
 * Record members are converted by the function pairs declared at the end, query members by
 * queryWireValue(). A new member needs a row, or it has no wire value.
 */
#pragma once

// The PBX API's enumerations, each with its one wire table. The seven that records carry match
// their text ignoring case and map anything else to swaggerGeneratedUnknown (written as null); the
// four query enumerations are only ever written, as query parameters.
//
// C++ names: a '$' of a generated name becomes '_' (MediaType "$iF" is MediaType::_iF); the text
// form keeps the generated name ("MediaType.$iF").

#include "platform/json/enum_names.h"
#include "platform/json/json_fwd.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pbxrest {

// Screens pick icons by position: swaggerGeneratedUnknown must stay first.
enum class NumberType { swaggerGeneratedUnknown, mobile, office, ip, other, home };
// swaggerGeneratedUnknown has no row and is passed only as the fallback, so it has no wire text.
// The positions run mobile 1, office 2, ip 3, other 4, home 5; a new member belongs at the end,
// where it shifts none of them.
constexpr auto jsonEnumTable(NumberType) {
    using E = NumberType;
    return platform::lenientEnum<E>(
        "NumberType",
        {{E::mobile, "mobile"}, {E::office, "office"}, {E::ip, "ip"}, {E::other, "other"}, {E::home, "home"}},
        E::swaggerGeneratedUnknown);
}

// Screens pick icons and colours by position: swaggerGeneratedUnknown must stay first.
enum class UserState {
    // Position 0, with online at 1 and offline at 9. A state inserted between them would shift the
    // icons and colours of all later ones, so new states go at the end.
    swaggerGeneratedUnknown,
    online,
    opAlerting,
    opTalking,
    opAftercall,
    opConnected,
    opBreak,
    opAway,
    opOutbound,
    offline
};
constexpr auto jsonEnumTable(UserState) {
    using E = UserState;
    // Name and wire text differ in these rows: opAway is read from "op_away", not from "opAway".
    // Case is ignored on reading, so "online" is accepted, but the member is written as "Online".
    return platform::lenientEnum<E>("UserState",
                                    {{E::online, "online", "Online"},
                                     {E::opAlerting, "opAlerting", "op_alerting"},
                                     {E::opTalking, "opTalking", "op_talking"},
                                     {E::opAftercall, "opAftercall", "op_aftercall"},
                                     {E::opConnected, "opConnected", "op_connected"},
                                     {E::opBreak, "opBreak", "op_break"},
                                     {E::opAway, "opAway", "op_away"},
                                     {E::opOutbound, "opOutbound", "op_outbound"},
                                     {E::offline, "offline", "Offline"}},
                                    E::swaggerGeneratedUnknown);
}

enum class MediaType {
    swaggerGeneratedUnknown,
    uG,
    uV,
    uR,
    gH,
    gG,
    gV,
    dH,
    // The wire text is "i_f"; the '$' appears only in the table's name, as it is not a portable
    // character in C++ identifiers.
    _iF,
    iP0,
    iP1,
    iP2,
    iP3,
    iP4,
    iP5,
    iP6,
    iP7,
    iP8,
    iP9,
    // The wire texts "i_ps" and "i_psh" begin alike, so only a comparison of the whole text tells
    // iPs from iPsh.
    iPs,
    iPsh,
    iPt,
    iPd
};
constexpr auto jsonEnumTable(MediaType) {
    using E = MediaType;
    return platform::lenientEnum<E>(
        "MediaType", {{E::uG, "uG", "u_g"},    {E::uV, "uV", "u_v"},       {E::uR, "uR", "u_r"},
                      {E::gH, "gH", "g_h"},    {E::gG, "gG", "g_g"},       {E::gV, "gV", "g_v"},
                      {E::dH, "dH", "d_h"},    {E::_iF, "$iF", "i_f"},     {E::iP0, "iP0", "i_p0"},
                      {E::iP1, "iP1", "i_p1"}, {E::iP2, "iP2", "i_p2"},    {E::iP3, "iP3", "i_p3"},
                      {E::iP4, "iP4", "i_p4"}, {E::iP5, "iP5", "i_p5"},    {E::iP6, "iP6", "i_p6"},
                      {E::iP7, "iP7", "i_p7"}, {E::iP8, "iP8", "i_p8"},    {E::iP9, "iP9", "i_p9"},
                      {E::iPs, "iPs", "i_ps"}, {E::iPsh, "iPsh", "i_psh"}, {E::iPt, "iPt", "i_pt"},
                      {E::iPd, "iPd", "i_pd"}},
        E::swaggerGeneratedUnknown);
}

// off is a stated setting, while swaggerGeneratedUnknown means that no known one was read, so code
// should not treat the two alike.
enum class DomainSettingsTdosDefence { swaggerGeneratedUnknown, off, on, onAlert };
constexpr auto jsonEnumTable(DomainSettingsTdosDefence) {
    using E = DomainSettingsTdosDefence;
    // Only onAlert needs a third entry, because "on_alert" differs from its name.
    return platform::lenientEnum<E>("DomainSettingsTdosDefence",
                                    {{E::off, "off"}, {E::on, "on"}, {E::onAlert, "onAlert", "on_alert"}},
                                    E::swaggerGeneratedUnknown);
}

enum class AddressGroupOwnerType { swaggerGeneratedUnknown, domaingroup, usergroup };
// The table's fallback, for an unfamiliar text, is swaggerGeneratedUnknown. The default usergroup
// for a missing owner type is not part of the table; the reading side passes it in.
constexpr auto jsonEnumTable(AddressGroupOwnerType) {
    using E = AddressGroupOwnerType;
    return platform::lenientEnum<E>("AddressGroupOwnerType",
                                    {{E::domaingroup, "domaingroup"}, {E::usergroup, "usergroup"}},
                                    E::swaggerGeneratedUnknown);
}

// no is a choice of its own with the text "no", unlike swaggerGeneratedUnknown, which is written
// as null.
enum class UserSendType { swaggerGeneratedUnknown, link, file, no };
constexpr auto jsonEnumTable(UserSendType) {
    using E = UserSendType;
    return platform::lenientEnum<E>("UserSendType", {{E::link, "link"}, {E::file, "file"}, {E::no, "no"}},
                                    E::swaggerGeneratedUnknown);
}

// Travels as a JSON integer; the string "1" or the real 1.0 is no member.
enum class UserRecording { swaggerGeneratedUnknown, value_0, value_1, value_2 };
// The number on the wire is not the enum's position: value_0 is at position 1 and travels as 0,
// value_2 is at 3 and travels as 2. A plain cast between the two would be off by one, so
// conversions go through this table.
constexpr auto jsonEnumTable(UserRecording) {
    using E = UserRecording;
    return platform::integerEnum<E>(
        "UserRecording", {{E::value_0, "value_0", 0}, {E::value_1, "value_1", 1}, {E::value_2, "value_2", 2}},
        E::swaggerGeneratedUnknown);
}

// Query enumerations: written only, never read.

enum class UserIdCallHistoryGetDirection { value_0, value_1, value_2, value_3 };
// strictEnum gets no fallback member, since nothing is read back. Here the positions match the
// digits, but the wire value is text: value_2 goes out as "2".
constexpr auto jsonEnumTable(UserIdCallHistoryGetDirection) {
    using E = UserIdCallHistoryGetDirection;
    return platform::strictEnum<E>("UserIdCallHistoryGetDirection", {{E::value_0, "value_0", "0"},
                                                                     {E::value_1, "value_1", "1"},
                                                                     {E::value_2, "value_2", "2"},
                                                                     {E::value_3, "value_3", "3"}});
}

// all is sent as the text "all"; to leave the parameter out, a caller passes an empty optional to
// queryWireValue() instead.
enum class UserIdCallHistoryGetStatus { all, success, fail, voicemail };
constexpr auto jsonEnumTable(UserIdCallHistoryGetStatus) {
    using E = UserIdCallHistoryGetStatus;
    return platform::strictEnum<E>(
        "UserIdCallHistoryGetStatus",
        {{E::all, "all"}, {E::success, "success"}, {E::fail, "fail"}, {E::voicemail, "voicemail"}});
}

// json is the format whose answer FileData in call_history.h describes.
enum class UserIdCallHistoryCallIdRecordGetFormat { json, binary };
constexpr auto jsonEnumTable(UserIdCallHistoryCallIdRecordGetFormat) {
    using E = UserIdCallHistoryCallIdRecordGetFormat;
    return platform::strictEnum<E>("UserIdCallHistoryCallIdRecordGetFormat",
                                   {{E::json, "json"}, {E::binary, "binary"}});
}

enum class DomainToolsIframeUrlGetTool {
    callMe,
    universalApi,
    crmCloud,
    aicall,
    deviceConfig,
    numManagement,
    speechAnalytics,
    userWebCab
};
constexpr auto jsonEnumTable(DomainToolsIframeUrlGetTool) {
    using E = DomainToolsIframeUrlGetTool;
    // aicall is a single lower-case word, so one text serves as both name and wire value; the
    // others go out in snake case, such as crmCloud as "crm_cloud".
    return platform::strictEnum<E>("DomainToolsIframeUrlGetTool",
                                   {{E::callMe, "callMe", "call_me"},
                                    {E::universalApi, "universalApi", "universal_api"},
                                    {E::crmCloud, "crmCloud", "crm_cloud"},
                                    {E::aicall, "aicall"},
                                    {E::deviceConfig, "deviceConfig", "device_config"},
                                    {E::numManagement, "numManagement", "num_management"},
                                    {E::speechAnalytics, "speechAnalytics", "speech_analytics"},
                                    {E::userWebCab, "userWebCab", "user_web_cab"}});
}

// The wire text of a query member; nothing for a value outside its table, so the parameter is left
// out of the query.
template <platform::JsonEnum E> std::optional<QString> queryWireValue(E member) {
    // A cast can produce a value outside the table, such as 8 for DomainToolsIframeUrlGetTool,
    // whose members end at 7. The wire value must be text: for UserRecording, whose wire value is
    // an integer, this would not compile.
    const auto wire = platform::enumWire(member);
    if (!wire)
        return std::nullopt;
    return QString::fromUtf8(wire->data(), static_cast<qsizetype>(wire->size()));
}
// An unset choice and a member without a wire value end the same way, with no parameter in the
// query.
template <platform::JsonEnum E> std::optional<QString> queryWireValue(std::optional<E> member) {
    return member ? queryWireValue(*member) : std::nullopt;
}

// Conversion pairs of the record enumerations. From JSON: any value or nothing (nullptr), and an
// optional default member used when the value is not a string (for UserRecording: not an integer).
// To JSON: the wire value, or nothing for swaggerGeneratedUnknown.

NumberType numberTypeFromJson(const platform::Json* value,
                              std::optional<NumberType> defaultValue = std::nullopt);
// The reference form suits a value at hand, the pointer form a lookup that may find nothing. The
// default arguments stand only in these declarations, as C++ does not let the definitions in
// enums.cpp repeat them.
NumberType numberTypeFromJson(const platform::Json& value,
                              std::optional<NumberType> defaultValue = std::nullopt);
std::optional<QString> numberTypeToJson(NumberType member);

UserState userStateFromJson(const platform::Json* value,
                            std::optional<UserState> defaultValue = std::nullopt);
UserState userStateFromJson(const platform::Json& value,
                            std::optional<UserState> defaultValue = std::nullopt);
std::optional<QString> userStateToJson(UserState member);

MediaType mediaTypeFromJson(const platform::Json* value,
                            std::optional<MediaType> defaultValue = std::nullopt);
MediaType mediaTypeFromJson(const platform::Json& value,
                            std::optional<MediaType> defaultValue = std::nullopt);
std::optional<QString> mediaTypeToJson(MediaType member);

DomainSettingsTdosDefence
domainSettingsTdosDefenceFromJson(const platform::Json* value,
                                  std::optional<DomainSettingsTdosDefence> defaultValue = std::nullopt);
DomainSettingsTdosDefence
domainSettingsTdosDefenceFromJson(const platform::Json& value,
                                  std::optional<DomainSettingsTdosDefence> defaultValue = std::nullopt);
std::optional<QString> domainSettingsTdosDefenceToJson(DomainSettingsTdosDefence member);

// Has no default member of its own: nullptr alone gives swaggerGeneratedUnknown here, but
// usergroup in addressGroupOwnerTypeOwnerTypeFromJson.
AddressGroupOwnerType
addressGroupOwnerTypeFromJson(const platform::Json* value,
                              std::optional<AddressGroupOwnerType> defaultValue = std::nullopt);
AddressGroupOwnerType
addressGroupOwnerTypeFromJson(const platform::Json& value,
                              std::optional<AddressGroupOwnerType> defaultValue = std::nullopt);
std::optional<QString> addressGroupOwnerTypeToJson(AddressGroupOwnerType member);
// AddressGroup.ownerType: addressGroupOwnerTypeFromJson with the default member usergroup.
AddressGroupOwnerType addressGroupOwnerTypeOwnerTypeFromJson(const platform::Json* value);
// A JSON null passed here is a value that is not a string, so it gives usergroup just as nullptr
// does above.
AddressGroupOwnerType addressGroupOwnerTypeOwnerTypeFromJson(const platform::Json& value);

UserSendType userSendTypeFromJson(const platform::Json* value,
                                  std::optional<UserSendType> defaultValue = std::nullopt);
UserSendType userSendTypeFromJson(const platform::Json& value,
                                  std::optional<UserSendType> defaultValue = std::nullopt);
std::optional<QString> userSendTypeToJson(UserSendType member);

UserRecording userRecordingFromJson(const platform::Json* value,
                                    std::optional<UserRecording> defaultValue = std::nullopt);
UserRecording userRecordingFromJson(const platform::Json& value,
                                    std::optional<UserRecording> defaultValue = std::nullopt);
// Callers should test the optional, not the number: value_0 gives a present 0,
// swaggerGeneratedUnknown an empty optional.
std::optional<std::int64_t> userRecordingToJson(UserRecording member);

} // namespace pbxrest
