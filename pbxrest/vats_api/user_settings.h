/*
 * Models the settings answer as a tree of values: User owns its sound files and its list of group
 * memberships directly, so copying a User copies the whole tree and comparing two compares every
 * level. Each record's jsonFields() table ties JSON keys to members, and the conversion functions,
 * compiled in the source file, work from it. A new member therefore needs an entry in the table as
 * well, or it takes part in comparison but not in the JSON.
 */
#pragma once

// The signed-in user's settings on the PBX: account data, internal number, presence, voicemail and
// recording options, sound files and call-group memberships.

#include "pbxrest/vats_api/enums.h"
#include "pbxrest/vats_api/media_file.h"

#include "platform/json/record_fields.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pbxrest {

// The user's membership in one call group.
struct UserFuncgroup {
    // The identifiers are doubles, which hold whole numbers exactly up to 2^53; larger ones would
    // be rounded.
    double id = 0;
    double userId = 0;
    double groupId = 0;
    QString groupName;
    // An absent priority stays distinct from 0: an empty optional and one holding 0 compare
    // unequal.
    std::optional<double> priority;

    static UserFuncgroup fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const UserFuncgroup&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = UserFuncgroup;
        // The three identifiers are declared required and priority optional, matching the plain
        // and std::optional types of their members.
        return platform::record("UserFuncgroup", f::requiredReal("id", &R::id),
                                f::requiredReal("userId", &R::userId),
                                f::requiredReal("groupId", &R::groupId), f::text("groupName", &R::groupName),
                                f::optionalReal("priority", &R::priority));
    }
};

// The PBX spells this key with a Cyrillic capital Es (U+0421) as its ninth character; the all-Latin
// spelling is another, unknown key.
inline constexpr const char* userPasswordConfirmKey = "password\xD0\xA1onfirm";

// Answer of GET "/user/{id}/settings". isSupervisor and isOperator are integers here.
struct User {
    // Optional here, unlike the identifiers of UserFuncgroup, so test it before reading the value.
    std::optional<double> id;
    QString name;
    QString password;
    QString passwordConfirm;
    bool sendAccountData = false;
    QString displayName;
    // A 64-bit integer, whereas AuthData has a bool under the same name; the table entry must stay
    // integer, not flag, to fit this type.
    std::int64_t isSupervisor = 0;
    bool isRoot = false;
    std::int64_t isOperator = 0;
    std::int64_t offlineOperator = 0;
    QString pin;
    QString position;
    QString email;
    QString phoneNumber;
    // The enumerations start at the unknown value, so a default-constructed User claims no
    // particular state.
    UserState state = UserState::swaggerGeneratedUnknown;
    bool isEmailVerified = false;
    std::optional<double> callRestrictions;
    QString numberExt;
    std::int64_t extLineId = 0;
    std::int64_t voicemailEnabled = 0;
    std::int64_t voicemailUnreadCount = 0;
    UserSendType sendType = UserSendType::swaggerGeneratedUnknown;
    bool isEnterPinRestricted = false;
    std::int64_t sendMissedCalls = 0;
    QString additionalSpec1;
    QString additionalSpec2;
    UserRecording recording = UserRecording::swaggerGeneratedUnknown;
    // Holding a MediaFile by value in an optional needs its complete type, hence the include
    // rather than a forward declaration.
    std::optional<MediaFile> voicemailPrompt;
    std::optional<MediaFile> ringtone;
    std::optional<MediaFile> greeting;
    std::int64_t pickupGroupId = 0;
    std::int64_t fmcNumbersCount = 0;
    bool hasFmcNumbers = false;
    // Order counts in comparison: the same memberships listed in another order make two users
    // unequal.
    QList<UserFuncgroup> funcgroups;
    QString ssoAccountLogin;

    // Defined in the source: copying, moving and destroying all these members is compiled once.
    User();
    User(const User&);
    // With noexcept, standard containers such as std::vector can move users when they grow instead
    // of copying them.
    User(User&&) noexcept;
    User& operator=(const User&);
    User& operator=(User&&) noexcept;
    ~User();

    static User fromJson(const platform::Json& json);
    // Makes the reader available as a constant of the type, so generic code can pick it up from
    // the type alone.
    static constexpr auto fromJsonFactory = &User::fromJson;
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const User&) const;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = User;
        // The passwordConfirm member goes under userPasswordConfirmKey, whose bytes D0 A1 are one
        // UTF-8 character: 0x10 * 64 + 0x21 = 0x421. Retyping the key here as a plain literal
        // would easily lose it.
        return platform::record(
            "User", f::optionalReal("id", &R::id), f::text("name", &R::name),
            f::text("password", &R::password), f::text(userPasswordConfirmKey, &R::passwordConfirm),
            f::flag("sendAccountData", &R::sendAccountData), f::text("displayName", &R::displayName),
            f::integer("isSupervisor", &R::isSupervisor), f::flag("isRoot", &R::isRoot),
            f::integer("isOperator", &R::isOperator), f::integer("offlineOperator", &R::offlineOperator),
            f::text("pin", &R::pin), f::text("position", &R::position), f::text("email", &R::email),
            f::text("phoneNumber", &R::phoneNumber), f::enumeration("state", &R::state),
            f::flag("isEmailVerified", &R::isEmailVerified),
            f::optionalReal("callRestrictions", &R::callRestrictions), f::text("numberExt", &R::numberExt),
            f::integer("extLineId", &R::extLineId), f::integer("voicemailEnabled", &R::voicemailEnabled),
            f::integer("voicemailUnreadCount", &R::voicemailUnreadCount),
            f::enumeration("sendType", &R::sendType),
            f::flag("isEnterPinRestricted", &R::isEnterPinRestricted),
            f::integer("sendMissedCalls", &R::sendMissedCalls),
            f::text("additionalSpec1", &R::additionalSpec1), f::text("additionalSpec2", &R::additionalSpec2),
            f::enumeration("recording", &R::recording),
            f::optionalRecord("voicemailPrompt", &R::voicemailPrompt),
            f::optionalRecord("ringtone", &R::ringtone), f::optionalRecord("greeting", &R::greeting),
            f::integer("pickupGroupId", &R::pickupGroupId),
            f::integer("fmcNumbersCount", &R::fmcNumbersCount), f::flag("hasFmcNumbers", &R::hasFmcNumbers),
            f::recordList("funcgroups", &R::funcgroups), f::text("ssoAccountLogin", &R::ssoAccountLogin));
    }
};

} // namespace pbxrest
