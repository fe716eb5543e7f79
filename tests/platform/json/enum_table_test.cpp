/*
 * Checks the tables that tie enum members to their JSON wire values, which are texts or integers.
 * Lenient tables such as UserState turn values they do not know into swaggerGeneratedUnknown,
 * while the strict table of MessageType throws. enumFromJson() applies these rules and an optional
 * default; enumFromWire() and enumWire() are plain lookups that answer nullopt when there is no
 * match.
 */
#include "test_records.h"

#include <gtest/gtest.h>

#include <optional>

using namespace jsontest;
using platform::Json;

namespace {

// Malformed text throws, so a mistyped test case fails instead of passing as an unknown value.
Json parse(const char* text) {
    return platform::parseJson(std::string_view(text));
}

struct LenientCase {
    const char* json; // nullptr: nothing
    UserState expected;
};

TEST(EnumTable, LenientMatchIgnoresCaseAndMapsTheRestToUnknown) {
    // Only letter case is forgiven: "OP_Talking" matches "op_talking", but a space in place of the
    // underscore does not. Values that are not text, and nothing at all, end as unknown without an
    // exception.
    const LenientCase cases[] = {
        {R"("Online")", UserState::online},
        {R"("ONLINE")", UserState::online},
        {R"("online")", UserState::online},
        {R"("OP_Talking")", UserState::opTalking},
        {R"("offline")", UserState::offline},
        {R"("op talking")", UserState::swaggerGeneratedUnknown},
        {R"("")", UserState::swaggerGeneratedUnknown},
        {R"("Ｏnline")", UserState::swaggerGeneratedUnknown}, // full-width letter is not "o"
        {"1", UserState::swaggerGeneratedUnknown},
        {"true", UserState::swaggerGeneratedUnknown},
        {"[\"Online\"]", UserState::swaggerGeneratedUnknown},
        {"null", UserState::swaggerGeneratedUnknown},
        {nullptr, UserState::swaggerGeneratedUnknown},
    };
    for (const auto& c : cases) {
        // The row without JSON needs a label of its own, since its pointer is null.
        SCOPED_TRACE(c.json ? c.json : "<nothing>");
        if (c.json) {
            EXPECT_EQ(platform::enumFromJson<UserState>(parse(c.json)), c.expected);
        } else {
            // A null pointer means that the value is absent, unlike the parsed JSON null in the
            // row above it.
            EXPECT_EQ(platform::enumFromJson<UserState>(nullptr), c.expected);
        }
    }
}

TEST(EnumTable, DefaultMemberIsUsedForNothingAndForNonText) {
    // Replaces absent, null and non-text values such as 5. It does not override text that matches,
    // so "DomainGroup" still gives domaingroup.
    const std::optional<OwnerType> fallback = OwnerType::usergroup;
    EXPECT_EQ(platform::enumFromJson<OwnerType>(nullptr, fallback), OwnerType::usergroup);
    EXPECT_EQ(platform::enumFromJson<OwnerType>(parse("null"), fallback), OwnerType::usergroup);
    EXPECT_EQ(platform::enumFromJson<OwnerType>(parse("5"), fallback), OwnerType::usergroup);
    EXPECT_EQ(platform::enumFromJson<OwnerType>(parse(R"("DomainGroup")"), fallback), OwnerType::domaingroup);
    // Text that matches nothing is unknown even when a default exists.
    EXPECT_EQ(platform::enumFromJson<OwnerType>(parse(R"("company")"), fallback),
              OwnerType::swaggerGeneratedUnknown);
}

TEST(EnumTable, WritesWireValueAndUnknownAsNull) {
    EXPECT_EQ(platform::enumToJson(UserState::online), Json("Online"));
    EXPECT_EQ(platform::enumToJson(UserState::opTalking), Json("op_talking"));
    EXPECT_TRUE(platform::enumToJson(UserState::swaggerGeneratedUnknown).is_null());
    // An integer table writes a JSON number, not the member's name.
    EXPECT_EQ(platform::enumToJson(UserRecording::value_1), Json(1));
    EXPECT_TRUE(platform::enumToJson(UserRecording::swaggerGeneratedUnknown).is_null());
    // nlohmann's own conversion would write the underlying integer.
    const Json direct = UserState::offline;
    EXPECT_EQ(direct, Json("Offline"));
    EXPECT_EQ(direct.get<UserState>(), UserState::offline);
}

TEST(EnumTable, TextFormAndWireLookup) {
    EXPECT_EQ(platform::enumText(UserState::opTalking), QStringLiteral("UserState.opTalking"));
    EXPECT_EQ(platform::enumText(UserState::swaggerGeneratedUnknown),
              QStringLiteral("UserState.swaggerGeneratedUnknown"));
    // The printed name need not equal the C++ member name: this one carries a "$".
    EXPECT_EQ(platform::enumText(MediaType::iF), QStringLiteral("MediaType.$iF"));
    EXPECT_EQ(platform::enumText(MessageType::remote), QStringLiteral("MessageType.remote"));
    EXPECT_EQ(platform::enumWire(MediaType::iP0), std::optional<std::string_view>("i_p0"));
    // The unknown member has no wire value, which is why it is written as null.
    EXPECT_EQ(platform::enumWire(MediaType::swaggerGeneratedUnknown), std::nullopt);
    EXPECT_EQ(platform::enumFromWire<MediaType>(std::string_view("u_v")), MediaType::uV);
    EXPECT_EQ(platform::enumFromWire<MediaType>(std::string_view("U_V")), std::nullopt); // exact lookup
    EXPECT_EQ(platform::enumWire(UserRecording::value_2), std::optional<std::int64_t>(2));
}

TEST(EnumTable, IntegerWireTakesOnlyJsonIntegers) {
    // The JSON type counts as well as the value: 2.0 and 2e0 equal 2 but parse as reals, and "2"
    // is text. 18446744073709551615 is the largest unsigned 64-bit integer and must not wrap round
    // to a small or negative number.
    const std::pair<const char*, UserRecording> cases[] = {
        {"0", UserRecording::value_0},
        {"2", UserRecording::value_2},
        {"2.0", UserRecording::swaggerGeneratedUnknown},
        {"2e0", UserRecording::swaggerGeneratedUnknown},
        {R"("2")", UserRecording::swaggerGeneratedUnknown},
        {"3", UserRecording::swaggerGeneratedUnknown},
        {"-1", UserRecording::swaggerGeneratedUnknown},
        {"18446744073709551615", UserRecording::swaggerGeneratedUnknown},
        {"null", UserRecording::swaggerGeneratedUnknown},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(platform::enumFromJson<UserRecording>(parse(json)), expected);
    }
}

TEST(EnumTable, StrictTableMatchesExactlyAndRefusesTheRest) {
    EXPECT_EQ(platform::enumFromJson<MessageType>(parse(R"("remote")")), MessageType::remote);
    // With a default, an absent value is accepted even by the strict table.
    EXPECT_EQ(platform::enumFromJson<MessageType>(nullptr, MessageType::local), MessageType::local);
    // "Remote" fails because the strict table compares case. Null fails here because no default is
    // given.
    for (const char* json : {R"("Remote")", R"("other")", "1", "null"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(platform::enumFromJson<MessageType>(parse(json)), platform::JsonDecodeError);
    }
    // A default stands in for nothing only, not for a wrong value.
    EXPECT_THROW(platform::enumFromJson<MessageType>(parse("1"), MessageType::local),
                 platform::JsonDecodeError);
}

} // namespace
