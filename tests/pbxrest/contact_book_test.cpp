/*
 * Checks the decoding, writing and comparison of address groups with their books and numbers, and
 * of user groups with their users. A list is decoded as a whole, so one bad element deep inside
 * rejects the entire answer. The types differ in what they require and in how they treat unknown
 * enum texts, so a rule shown for one must not be carried over to another.
 */
#include "model_test_support.h"

#include "pbxrest/vats_api/contact_book.h"

#include <QList>

using namespace pbxrest;
using pbxtest::dump;
using pbxtest::expectDecodeError;
using pbxtest::parse;

namespace {

// Enum texts are matched without regard to case but written in lower case, so "Mobile" comes back
// as "mobile".
TEST(PbxContactBook, AddressNumberRoundTrip) {
    const auto number =
        AddressNumber::fromJson(parse(R"({"id": 7, "number": "101", "numberType": "Mobile"})"));
    EXPECT_EQ(number, (AddressNumber{7.0, QStringLiteral("101"), NumberType::mobile}));
    EXPECT_EQ(dump(number.toJson()), R"({"id":7.0,"number":"101","numberType":"mobile"})");

    // An unknown type is written as null and null is read as unknown, so this value survives a
    // round trip even though its original text is lost.
    const AddressNumber unknown{-1, QStringLiteral("5"), NumberType::swaggerGeneratedUnknown};
    const auto json = unknown.toJson();
    EXPECT_TRUE(json["numberType"].is_null());
    EXPECT_EQ(AddressNumber::fromJson(json), unknown);
}

// An owner type that is absent, null or not a string falls back to usergroup, whereas a string
// that matches no known name gives the unknown value. The unknown value is written as null, so
// reading it back yields usergroup: unlike numberType, it does not survive a round trip.
TEST(PbxContactBook, AddressGroupOwnerType) {
    const auto group = AddressGroup::fromJson(parse(R"({"id": 1})"));
    EXPECT_EQ(group, (AddressGroup{1.0, QString(), AddressGroupOwnerType::usergroup, {}}));
    EXPECT_EQ(group.ownerType, AddressGroupOwnerType::usergroup);
    const std::pair<const char*, AddressGroupOwnerType> cases[] = {
        {R"({"id": 1, "ownerType": null})", AddressGroupOwnerType::usergroup},
        {R"({"id": 1, "ownerType": 3})", AddressGroupOwnerType::usergroup},
        {R"({"id": 1, "ownerType": "DomainGroup"})", AddressGroupOwnerType::domaingroup},
        {R"({"id": 1, "ownerType": "company"})", AddressGroupOwnerType::swaggerGeneratedUnknown},
    };
    for (const auto& [text, owner] : cases)
        EXPECT_EQ(AddressGroup::fromJsonFactory(parse(text)).ownerType, owner) << text;
    const AddressGroup unknownOwner{1, QString(), AddressGroupOwnerType::swaggerGeneratedUnknown, {}};
    EXPECT_TRUE(unknownOwner.toJson()["ownerType"].is_null());
}

// The pin is kept as raw JSON, so the number 105 and the text "105" stay different and are written
// back in the form they came in. Even a nested object is accepted.
TEST(PbxContactBook, AddressBookPinKeepsItsJsonForm) {
    const auto numeric = AddressBook::fromJson(parse(R"({"groupId": 1, "pin": 105})"));
    const auto text = AddressBook::fromJson(parse(R"({"groupId": 1, "pin": "105"})"));
    EXPECT_TRUE(numeric.pin.is_number_integer());
    EXPECT_TRUE(text.pin.is_string());
    EXPECT_EQ(dump(numeric.toJson()["pin"]), "105");
    EXPECT_EQ(dump(text.toJson()["pin"]), R"("105")");
    EXPECT_NE(numeric, text);
    EXPECT_EQ(dump(AddressBook::fromJson(parse(R"({"groupId": 1, "pin": {"a": [true]}})")).pin),
              R"({"a":[true]})");
    EXPECT_FALSE(numeric.id);
    // 105 and 105.0 are the same number.
    const auto real = AddressBook::fromJson(parse(R"({"groupId": 1, "pin": 105.0})"));
    // Equal values must have equal hashes, so the hash may not depend on whether the JSON number
    // is stored as an integer or as floating point.
    EXPECT_EQ(numeric, real);
    EXPECT_EQ(numeric.hashCode(), real.hashCode());
}

// In the first case the first group is valid, yet the missing id of the second still fails the
// list. A pin may take various JSON forms but not null, which counts as missing.
TEST(PbxContactBook, RequiredFieldsFailTheWholeAnswer) {
    using Groups = QList<AddressGroup>;
    using UserGroups = QList<ContactUsersGroup>;
    expectDecodeError<Groups>(R"([{"id": 1}, {"name": "no id"}])", "AddressGroup", "id");
    expectDecodeError<Groups>(R"([{"id": null}])", "AddressGroup", "id");
    expectDecodeError<Groups>(R"([{"id": 1, "contacts": [{"pin": 1}]}])", "AddressBook", "groupId");
    expectDecodeError<Groups>(R"([{"id": 1, "contacts": [{"groupId": 1}]}])", "AddressBook", "pin");
    expectDecodeError<Groups>(R"([{"id": 1, "contacts": [{"groupId": 1, "pin": null}]}])", "AddressBook",
                              "pin");
    expectDecodeError<Groups>(
        R"([{"id": 1, "contacts": [{"groupId": 1, "pin": 1, "numbers": [{"number": "1"}]}]}])",
        "AddressNumber", "id");
    // A list element of the wrong kind is reported under the list's key in its parent, here
    // AddressGroup and "contacts", because no object of the element type was ever begun.
    expectDecodeError<Groups>(R"([{"id": 1, "contacts": ["entry"]}])", "AddressGroup", "contacts", "entry");
    expectDecodeError<UserGroups>(R"([{"users": [{"name": "u"}]}])", "ContactUser", "id");
    expectDecodeError<UserGroups>(R"([{"users": [{"id": 1, "numbers": [101]}]}])", "ContactUser", "numbers",
                                  "101");
    expectDecodeError<UserGroups>(R"([{"users": [{"id": 1, "numbersList": ["+7900"]}]}])", "ContactUser",
                                  "numbersList", "+7900");
    expectDecodeError<UserGroups>(R"([{"users": 5}])", "ContactUsersGroup", "users");
    // The id of a user group must be a JSON integer, so even 1.0 is refused.
    expectDecodeError<UserGroups>(R"([{"id": 1.0}])", "ContactUsersGroup", "id");
    // An answer that is not a list at all fails before a model type or key is known, hence the two
    // empty names.
    expectDecodeError<UserGroups>(R"({"users": []})", "", "");
}

// A group without an id is accepted and gets 0, while a user without one fails the answer. The
// second user has just an id, which shows that a missing state becomes the unknown value; the same
// holds for the number without a contactType.
TEST(PbxContactBook, ContactUsersGroupAndUsers) {
    const auto groups = platform::fromJson<QList<ContactUsersGroup>>(parse(R"([
        {"name": "no id"},
        {"id": 4, "name": "Sales", "pin": "400", "users": [
            {"id": 11, "name": "ivan", "displayName": "Иван", "isOperator": true, "pin": "101",
             "state": "op_talking", "numbers": ["101", "+79001234567"],
             "numbersList": [{"number": "+79001234567", "contactType": "MOBILE"}, {"number": "101"}]},
            {"id": 12}]}])"));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].id, 0);
    EXPECT_EQ(groups[0].name, QStringLiteral("no id"));
    ASSERT_EQ(groups[1].users.size(), 2);
    const auto& ivan = groups[1].users[0];
    EXPECT_EQ(ivan.id, 11.0);
    EXPECT_EQ(ivan.displayName, QStringLiteral("Иван"));
    EXPECT_EQ(ivan.state, UserState::opTalking);
    EXPECT_EQ(ivan.numbers, (QList<QString>{QStringLiteral("101"), QStringLiteral("+79001234567")}));
    ASSERT_EQ(ivan.numbersList.size(), 2);
    EXPECT_EQ(ivan.numbersList[0].contactType, NumberType::mobile);
    EXPECT_EQ(ivan.numbersList[1].contactType, NumberType::swaggerGeneratedUnknown);
    EXPECT_EQ(groups[1].users[1].state, UserState::swaggerGeneratedUnknown);
    EXPECT_EQ(pbxtest::keysOf(ivan.toJson()),
              "id,name,displayName,position,isOperator,pin,state,numbers,numbersList");
    EXPECT_EQ(dump(ivan.toJson()["state"]), R"("op_talking")");
    // The whole list goes through the generic list conversion in both directions, so the defaults
    // filled in for the sparse group and user are compared too.
    EXPECT_EQ(platform::fromJson<QList<ContactUsersGroup>>(platform::toJson(groups)), groups);
}

// Equality and hash both depend on order at each nested level. Swapping two numbers inside the
// first user must change the hash of the whole group, so the hash has to descend into users and
// their numbersList instead of mixing elements in an order-free way.
TEST(PbxContactBook, EqualityAndHashFollowListOrder) {
    const char* text = R"({"id": 4, "users": [{"id": 1, "numbersList": [{"number": "1"}, {"number": "2"}]},
                                              {"id": 2, "state": "Online"}]})";
    const auto a = ContactUsersGroup::fromJsonFactory(parse(text));
    const auto b = ContactUsersGroup::fromJson(parse(text));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());

    auto usersSwapped = a;
    usersSwapped.users = {a.users[1], a.users[0]};
    EXPECT_NE(a, usersSwapped);
    EXPECT_NE(a.hashCode(), usersSwapped.hashCode());

    auto numbersSwapped = a;
    numbersSwapped.users[0].numbersList = {a.users[0].numbersList[1], a.users[0].numbersList[0]};
    EXPECT_NE(a, numbersSwapped);
    EXPECT_NE(a.hashCode(), numbersSwapped.hashCode());

    // Unequal objects may share a hash, so for a changed state just the inequality is demanded.
    auto changed = a;
    changed.users[1].state = UserState::offline;
    EXPECT_NE(a, changed);
}

} // namespace
