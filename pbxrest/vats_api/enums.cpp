/*
 * Converts the record enumerations between their C++ members and JSON values. The public functions
 * are thin typed wrappers, mostly around two local templates, which leave the table lookup to
 * platform::enumFromJson and platform::enumWire. Reading takes a pointer, where nullptr means no
 * value, or a reference, whose address follows the same path. Writing gives text, except for
 * UserRecording, whose wire value is an integer.
 */
#include "pbxrest/vats_api/enums.h"

namespace pbxrest {

namespace {

// E is deduced from the optional's type, so even an empty default tells which enumeration is
// meant. The default covers a value that is not a string, not an unfamiliar text: with the default
// usergroup, the number 5 gives usergroup, but the text "team" gives swaggerGeneratedUnknown.
template <typename E> E fromJsonValue(const platform::Json* value, std::optional<E> defaultValue) {
    return platform::enumFromJson<E>(value, defaultValue);
}

template <typename E> std::optional<QString> textToJson(E member) {
    const auto wire = platform::enumWire(member);
    // swaggerGeneratedUnknown has no wire value; nullopt keeps that apart from an empty text.
    if (!wire)
        return std::nullopt;
    // The length is passed along, so the text needs no terminating zero; the cast turns the
    // unsigned size into Qt's signed one.
    return QString::fromUtf8(wire->data(), static_cast<qsizetype>(wire->size()));
}

} // namespace

NumberType numberTypeFromJson(const platform::Json* value, std::optional<NumberType> defaultValue) {
    return fromJsonValue(value, defaultValue);
}
NumberType numberTypeFromJson(const platform::Json& value, std::optional<NumberType> defaultValue) {
    return fromJsonValue(&value, defaultValue);
}
std::optional<QString> numberTypeToJson(NumberType member) {
    return textToJson(member);
}

UserState userStateFromJson(const platform::Json* value, std::optional<UserState> defaultValue) {
    return fromJsonValue(value, defaultValue);
}
UserState userStateFromJson(const platform::Json& value, std::optional<UserState> defaultValue) {
    return fromJsonValue(&value, defaultValue);
}
std::optional<QString> userStateToJson(UserState member) {
    return textToJson(member);
}

MediaType mediaTypeFromJson(const platform::Json* value, std::optional<MediaType> defaultValue) {
    return fromJsonValue(value, defaultValue);
}
MediaType mediaTypeFromJson(const platform::Json& value, std::optional<MediaType> defaultValue) {
    return fromJsonValue(&value, defaultValue);
}
std::optional<QString> mediaTypeToJson(MediaType member) {
    return textToJson(member);
}

DomainSettingsTdosDefence
domainSettingsTdosDefenceFromJson(const platform::Json* value,
                                  std::optional<DomainSettingsTdosDefence> defaultValue) {
    return fromJsonValue(value, defaultValue);
}
DomainSettingsTdosDefence
domainSettingsTdosDefenceFromJson(const platform::Json& value,
                                  std::optional<DomainSettingsTdosDefence> defaultValue) {
    return fromJsonValue(&value, defaultValue);
}
std::optional<QString> domainSettingsTdosDefenceToJson(DomainSettingsTdosDefence member) {
    return textToJson(member);
}

AddressGroupOwnerType addressGroupOwnerTypeFromJson(const platform::Json* value,
                                                    std::optional<AddressGroupOwnerType> defaultValue) {
    return fromJsonValue(value, defaultValue);
}
AddressGroupOwnerType addressGroupOwnerTypeFromJson(const platform::Json& value,
                                                    std::optional<AddressGroupOwnerType> defaultValue) {
    return fromJsonValue(&value, defaultValue);
}
std::optional<QString> addressGroupOwnerTypeToJson(AddressGroupOwnerType member) {
    return textToJson(member);
}
// The default usergroup is also written in AddressGroup::jsonFields(), so a change has to be made
// in both places.
AddressGroupOwnerType addressGroupOwnerTypeOwnerTypeFromJson(const platform::Json* value) {
    return addressGroupOwnerTypeFromJson(value, AddressGroupOwnerType::usergroup);
}
AddressGroupOwnerType addressGroupOwnerTypeOwnerTypeFromJson(const platform::Json& value) {
    return addressGroupOwnerTypeFromJson(&value, AddressGroupOwnerType::usergroup);
}

UserSendType userSendTypeFromJson(const platform::Json* value, std::optional<UserSendType> defaultValue) {
    return fromJsonValue(value, defaultValue);
}
UserSendType userSendTypeFromJson(const platform::Json& value, std::optional<UserSendType> defaultValue) {
    return fromJsonValue(&value, defaultValue);
}
std::optional<QString> userSendTypeToJson(UserSendType member) {
    return textToJson(member);
}

UserRecording userRecordingFromJson(const platform::Json* value, std::optional<UserRecording> defaultValue) {
    return fromJsonValue(value, defaultValue);
}
UserRecording userRecordingFromJson(const platform::Json& value, std::optional<UserRecording> defaultValue) {
    return fromJsonValue(&value, defaultValue);
}
std::optional<std::int64_t> userRecordingToJson(UserRecording member) {
    // textToJson does not fit here, as an integer has no data() or size(). value_2 gives 2.
    return platform::enumWire(member);
}

} // namespace pbxrest
