// Contact, group and call-details records: JSON round trips and strictness, equality, and
// the builders from the PBX's book models (extension forms, the signed-in user left out, order).
#include "platform/json/ordered_json.h"

#include "pbxrest/vats_api/contact_book.h"
#include "talvano/models/call_details.h"
#include "talvano/models/contact.h"
#include "talvano/models/contact_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using talvano::CallDetails;
using talvano::CallNumber;
using talvano::CallNumberType;
using talvano::Contact;
using talvano::ContactBuildError;
using talvano::ContactGroup;
using talvano::ContactType;
using Json = platform::Json;

namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

// Login, extension, email and position stay unset, so tests that need them must fill them in.
Contact personal(std::int64_t id, const char* name) {
    Contact c;
    c.id = id;
    c.contactType = ContactType::personal;
    c.displayName = QString::fromUtf8(name);
    c.domainName = QStringLiteral("dom");
    return c;
}

// The extension is passed as Json because an address book may give it as a number or as text;
// AddressBookEntryPinForms tries both. The id is a double and is cut to a whole number when the
// contact is built.
pbxrest::AddressBook entry(double id, Json pin, const char* name) {
    pbxrest::AddressBook e;
    e.id = id;
    e.pin = std::move(pin);
    e.name = QString::fromUtf8(name);
    return e;
}

// Takes the login before the display name; both are plain text, so swapping them compiles. Users
// start as online, which makes a changed state stand out in the group test.
pbxrest::ContactUser user(double id, const char* login, const char* display, const char* pin) {
    pbxrest::ContactUser u;
    u.id = id;
    u.name = QString::fromUtf8(login);
    u.displayName = QString::fromUtf8(display);
    u.pin = QString::fromUtf8(pin);
    u.state = pbxrest::UserState::online;
    return u;
}

// Reduces contacts to their display names in list order, so that one comparison checks both who is
// in the list and how it is sorted.
QStringList names(const QList<Contact>& contacts) {
    QStringList out;
    for (const auto& c : contacts)
        out << c.displayName;
    return out;
}

} // namespace

TEST(ContactRecord, UnknownPlaceholders) {
    const Contact none = Contact::unknown();
    EXPECT_EQ(none.id, -1);
    EXPECT_EQ(none.contactType, ContactType::unknown);
    EXPECT_EQ(none.displayName, "???");
    EXPECT_EQ(none.domainName, "???");
    // An optional counts as true when it holds a value, so this one check fails if any of the four
    // is set.
    EXPECT_FALSE(none.name || none.pin || none.email || none.position);
    // The given text replaces only the display name; the domain keeps its placeholder.
    const Contact named = Contact::unknown(QStringLiteral("101"));
    EXPECT_EQ(named.displayName, "101");
    EXPECT_EQ(named.domainName, "???");
}

TEST(ContactRecord, EqualByIdAndBookOnly) {
    Contact a = personal(7, "Ann");
    Contact renamed = a;
    renamed.displayName = QStringLiteral("Anna");
    Contact otherBook = a;
    otherBook.contactType = ContactType::domainUsers;
    EXPECT_EQ(a, renamed);
    // Equal contacts must hash alike, or a hashed container could hold the same person twice after
    // a rename.
    EXPECT_EQ(a.hashCode(), renamed.hashCode());
    EXPECT_NE(a, otherBook);
    // If neither contact were less than the other, a sorted container would treat two unequal
    // contacts as one. Which of them comes first is left open.
    EXPECT_TRUE(a < otherBook || otherBook < a) << "ordering agrees with equality";
}

TEST(ContactRecord, JsonRoundTripAndTolerantFields) {
    Contact full = personal(12, "Ивaн");
    full.name = QStringLiteral("ivan");
    full.pin = 205;
    full.email = QStringLiteral("i@x");
    full.isOperator = true;
    full.position = QStringLiteral("boss");
    full.numbers = {pbxrest::AddressNumber{3, QStringLiteral("+7 900"), pbxrest::NumberType::mobile}};
    const Json written = full.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "contactType", "displayName", "name", "pin", "email",
                                              "domainName", "isOperator", "position", "numbers"}));
    const Contact read = Contact::fromJson(written);
    // Compares the JSON and not the contacts, because contact equality looks only at id and book
    // and would pass even if the email or position were lost.
    EXPECT_EQ(read.toJson(), written);
    EXPECT_EQ(read.numbers, full.numbers);

    // Holds just the four required fields. JsonStrictness removes each of these in turn and
    // expects a refusal.
    const Contact bare =
        Contact::fromJson(parse(R"({"id":1,"contactType":"domain","displayName":"A","domainName":"d"})"));
    EXPECT_FALSE(bare.isOperator);
    EXPECT_TRUE(bare.numbers.isEmpty());
    EXPECT_EQ(Contact::unknown().toJson()["name"], nullptr) << "absent values are written as null";
}

TEST(ContactRecord, JsonStrictness) {
    // Each text has one fault: a required field missing, an unknown or wrongly capitalised type,
    // or a value of the wrong kind. The id 1.5 is refused here, while Contact::create cuts a
    // fractional book id down to a whole number.
    const char* refused[] = {
        R"({"contactType":"domain","displayName":"A","domainName":"d"})",
        R"({"id":1,"displayName":"A","domainName":"d"})",
        R"({"id":1,"contactType":"book","displayName":"A","domainName":"d"})",
        R"({"id":1,"contactType":"Domain","displayName":"A","domainName":"d"})",
        R"({"id":1,"contactType":"domain","domainName":"d"})",
        R"({"id":1,"contactType":"domain","displayName":"A"})",
        R"({"id":"1","contactType":"domain","displayName":"A","domainName":"d"})",
        R"({"id":1.5,"contactType":"domain","displayName":"A","domainName":"d"})",
        R"({"id":1,"contactType":"domain","displayName":5,"domainName":"d"})",
    };
    for (const char* text : refused)
        EXPECT_THROW(Contact::fromJson(parse(text)), platform::JsonDecodeError) << text;
}

TEST(ContactGroupRecord, JsonRoundTripStrictnessAndOrderedEquality) {
    ContactGroup group;
    group.id = 4;
    group.displayName = QStringLiteral("Sales");
    group.childNum = 2;
    group.contactType = ContactType::domainUsers;
    group.contacts = {personal(1, "A"), personal(2, "B")};
    group.domainName = QStringLiteral("dom");
    group.groupPin = 500;
    EXPECT_EQ(ContactGroup::fromJson(group.toJson()), group);

    // A null groupPin reads as no extension, and a missing childNum or contacts list as 0 and
    // empty.
    const auto bare = ContactGroup::fromJson(
        parse(R"({"id":1,"displayName":"G","contactType":"personal","domainName":"d","groupPin":null})"));
    EXPECT_EQ(bare.childNum, 0);
    EXPECT_TRUE(bare.contacts.isEmpty());
    EXPECT_FALSE(bare.groupPin);
    for (const char* text : {R"({"displayName":"G","contactType":"personal","domainName":"d"})",
                             R"({"id":1,"displayName":"G","contactType":"people","domainName":"d"})",
                             R"({"id":1,"displayName":"G","contactType":"personal"})"})
        EXPECT_THROW(ContactGroup::fromJson(parse(text)), platform::JsonDecodeError) << text;

    // Both groups hold the same members, so only their order can make the comparison fail.
    ContactGroup swapped = group;
    std::swap(swapped.contacts[0], swapped.contacts[1]);
    EXPECT_NE(swapped, group) << "members compare in order";
    // Checks just the beginning, up to the opening bracket of the list, so the test does not
    // depend on how each contact is printed.
    EXPECT_TRUE(
        group.toString().startsWith(QStringLiteral("ContactGroup(id: 4, displayName: Sales, childNum: 2, "
                                                   "contactType: ContactType.domainUsers, contacts: [")));
}

TEST(ContactBuilders, AddressBookEntryPinForms) {
    struct Case {
        const char* pin; // JSON text
        std::optional<std::int64_t> expected;
    };
    // A whole JSON number or a text made only of digits is accepted. 101.0 is refused although its
    // value is whole, and so is a text with a leading space.
    const Case cases[] = {
        {"205", 205},
        {"\"205\"", 205},
        {"\"\"", std::nullopt},
        {"\"12a\"", std::nullopt},
        {"101.0", std::nullopt},
        {"true", std::nullopt},
        {"\" 205\"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto source = entry(9.0, parse(c.pin), "Ann");
        if (c.expected) {
            const Contact built = Contact::create(ContactType::domain, source, QStringLiteral("dom"));
            EXPECT_EQ(built.pin, c.expected) << c.pin;
            EXPECT_EQ(built.contactType, ContactType::domain);
            EXPECT_EQ(built.domainName, "dom");
            EXPECT_FALSE(built.name) << "address-book entries have no login";
        } else {
            // An unusable extension fails the whole contact; it is not built with an empty pin
            // instead.
            EXPECT_THROW(Contact::create(ContactType::domain, source, QStringLiteral("dom")),
                         ContactBuildError)
                << c.pin;
        }
    }
    pbxrest::AddressBook noId = entry(1, parse("1"), "X");
    // The pin in this entry is valid, so the missing id is the only cause for the exception.
    noId.id.reset();
    EXPECT_THROW(Contact::create(ContactType::personal, noId, QStringLiteral("dom")), ContactBuildError);
    // 7.9 becomes 7, whereas rounding would give 8.
    EXPECT_EQ(Contact::create(ContactType::personal, entry(7.9, parse("1"), "X"), QStringLiteral("d")).id, 7)
        << "the id's fraction is dropped";
}

TEST(ContactBuilders, DomainUserNumbersAndPin) {
    auto u = user(33, "ann", "Ann", "201");
    u.isOperator = true;
    // The second number has a kind the API model does not know. It must be kept along with its
    // kind, not dropped from the list.
    u.numbersList = {
        pbxrest::ContactUser_NumbersList_Item{QStringLiteral("8900"), pbxrest::NumberType::mobile},
        pbxrest::ContactUser_NumbersList_Item{QStringLiteral("8901"),
                                              pbxrest::NumberType::swaggerGeneratedUnknown}};
    const Contact built = Contact::create(ContactType::domainUsers, u, QStringLiteral("dom"));
    EXPECT_EQ(built.name, "ann");
    EXPECT_EQ(built.pin, 201);
    EXPECT_TRUE(built.isOperator);
    EXPECT_FALSE(built.email);
    ASSERT_EQ(built.numbers.size(), 2);
    // The numbers in a user's list come without an id of their own, so the contact's numbers get
    // -1.
    EXPECT_EQ(built.numbers[0].id, -1);
    EXPECT_EQ(built.numbers[1].number, "8901");
    EXPECT_EQ(built.numbers[1].numberType, pbxrest::NumberType::swaggerGeneratedUnknown);
    EXPECT_THROW(Contact::create(ContactType::domainUsers, user(34, "bob", "Bob", ""), QStringLiteral("dom")),
                 ContactBuildError)
        << "a user without an extension fails";
}

TEST(ContactBuilders, AddressGroupSortsByLowerCaseNameStably) {
    pbxrest::AddressGroup g;
    g.id = 5;
    g.name = QStringLiteral("Office");
    // In lower case entries 2, 3 and 5 all read "ann", so a stable sort keeps them in book order:
    // Ann, ann, ANN. Then comes bob, and the Cyrillic name last.
    g.contacts = {entry(1, parse("1"), "bob"), entry(2, parse("2"), "Ann"), entry(3, parse("3"), "ann"),
                  entry(4, parse("4"), "Ёжик"), entry(5, parse("5"), "ANN")};
    const auto group = ContactGroup::fromAddressGroup(g, ContactType::personal, QStringLiteral("dom"));
    EXPECT_EQ(names(group.contacts), (QStringList{"Ann", "ann", "ANN", "bob", "Ёжик"}));
    EXPECT_EQ(group.childNum, 5);
    EXPECT_FALSE(group.groupPin);
    // The five good entries are still in the group, so the failure comes from the empty extension
    // of this one.
    g.contacts.append(entry(6, parse("\"\""), "broken"));
    EXPECT_THROW(ContactGroup::fromAddressGroup(g, ContactType::personal, QStringLiteral("dom")),
                 ContactBuildError)
        << "one entry that cannot be built fails the group";
}

TEST(ContactBuilders, UsersGroupLeavesOutTheSignedInUserAndReportsStates) {
    pbxrest::ContactUsersGroup g;
    g.id = 8;
    g.name = QStringLiteral("Support");
    g.pin = QStringLiteral("600");
    // The signed-in user is recognised by login: "me" matches user 2, whose display name is "Me".
    // The mixed capitals test the sorting, since a plain character comparison would put Dan before
    // cat.
    g.users = {user(1, "eve", "eve", "101"), user(2, "me", "Me", "102"), user(3, "dan", "Dan", "103"),
               user(4, "cat", "cat", "104"), user(5, "bo", "Bo", "105")};
    g.users[2].state = pbxrest::UserState::opTalking;
    std::vector<std::pair<std::int64_t, pbxrest::UserState>> reported;
    const auto group = ContactGroup::fromContactUsersGroup(
        g, QStringLiteral("dom"), QStringLiteral("me"),
        [&](const Contact& c, pbxrest::UserState s) { reported.emplace_back(c.id, s); });
    EXPECT_EQ(group.childNum, 5) << "counted before the signed-in user is left out";
    EXPECT_EQ(names(group.contacts), (QStringList{"Bo", "cat", "Dan", "eve"}));
    EXPECT_EQ(group.groupPin, 600);
    EXPECT_EQ(group.contactType, ContactType::domainUsers);
    // Four reports for five users: the signed-in user is left out of the callback as well as the
    // list.
    ASSERT_EQ(reported.size(), 4u);
    // Reports follow the book's order and not the sorted one. After user 1, user 2 is skipped and
    // user 3 comes second, while in the sorted list the second contact is cat, user 4.
    EXPECT_EQ(reported[1], std::make_pair(std::int64_t{3}, pbxrest::UserState::opTalking));
    // A users group must have an extension, and an empty one fails the build. A group from the
    // address book has none, and one read from JSON may have null.
    g.pin = QString();
    EXPECT_THROW(ContactGroup::fromContactUsersGroup(g, QStringLiteral("dom"), QStringLiteral("me"), {}),
                 ContactBuildError);
}

TEST(CallDetailsRecord, UnknownAndGroupConstructors) {
    const CallDetails none = CallDetails::unknown();
    EXPECT_EQ(none.contact.id, -1);
    EXPECT_EQ(none.contact.contactType, ContactType::unknown);
    EXPECT_EQ(none.contact.displayName, "???");
    EXPECT_EQ(none.contact.domainName, "???");
    EXPECT_EQ(none.number, (CallNumber{CallNumberType::sip, QStringLiteral("???")}));
    EXPECT_EQ(none, CallDetails{}) << "the plain record is the unknown one";

    // One text fills two places: the display name of the contact and the number to call.
    const CallDetails number = CallDetails::unknown(QStringLiteral("123"));
    EXPECT_EQ(number.contact.displayName, "123");
    EXPECT_EQ(number.contact.domainName, "???");
    EXPECT_EQ(number.number.number, "123");

    ContactGroup group;
    group.id = 9;
    group.displayName = QStringLiteral("Hunt");
    group.domainName = QStringLiteral("dom");
    group.groupPin = 700;
    const CallDetails target = CallDetails::group(group);
    EXPECT_EQ(target.contact.contactType, ContactType::group);
    EXPECT_EQ(target.contact.id, 9);
    EXPECT_EQ(target.contact.displayName, "Hunt");
    // The group's extension goes into the number as the text "700" with type pin, and the
    // contact's own pin stays empty. Code that wants the extension has to look at the number.
    EXPECT_FALSE(target.contact.pin);
    EXPECT_EQ(target.number, (CallNumber{CallNumberType::pin, QStringLiteral("700")}));
}

TEST(CallDetailsRecord, JsonRoundTripDefaultsAndStrictness) {
    CallDetails details = CallDetails::unknown(QStringLiteral("555"), QStringLiteral("dom"));
    details.forCurrentCampaign = true;
    details.missingACDCallGroupId = 44;
    details.communicationId = QStringLiteral("c-1");
    const Json written = details.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"contact", "number", "forCurrentCampaign", "forTransfer",
                                              "fromCard", "missingACDCallGroupId", "communicationId"}));
    // The type is written as a lower-case word, and the strict cases below show that "SIP" is not
    // read back.
    EXPECT_EQ(written["number"], parse(R"({"type":"sip","number":"555"})"));
    EXPECT_EQ(CallDetails::fromJson(written), details);
    EXPECT_EQ(CallDetails::unknown().toJson()["missingACDCallGroupId"], nullptr);

    // Removes all the optional keys at once, leaving contact and number. Flags then read as false
    // and the two ids as absent.
    Json bare = written;
    for (const char* key :
         {"forCurrentCampaign", "forTransfer", "fromCard", "missingACDCallGroupId", "communicationId"})
        bare.erase(key);
    const CallDetails read = CallDetails::fromJson(bare);
    EXPECT_FALSE(read.forCurrentCampaign || read.forTransfer || read.fromCard);
    EXPECT_FALSE(read.missingACDCallGroupId || read.communicationId);

    // In turn: type missing, type unknown, number missing, number not a text, type in capitals.
    // Each starts from a fresh copy of the valid record, so only the number can be at fault.
    for (const char* number : {R"({"number":"1"})", R"({"type":"fax","number":"1"})", R"({"type":"sip"})",
                               R"({"type":"sip","number":1})", R"({"type":"SIP","number":"1"})"}) {
        Json broken = written;
        broken["number"] = parse(number);
        EXPECT_THROW(CallDetails::fromJson(broken), platform::JsonDecodeError) << number;
    }
    Json noContact = written;
    noContact.erase("contact");
    EXPECT_THROW(CallDetails::fromJson(noContact), platform::JsonDecodeError);
}

TEST(CallDetailsRecord, EqualityFollowsContactEquality) {
    CallDetails a = CallDetails::unknown(QStringLiteral("1"));
    // Replaces only the contact; the number keeps the type sip and the text "1" from unknown,
    // which the toString check at the end relies on.
    a.contact = personal(3, "Ann");
    CallDetails b = a;
    // The new name changes neither equality nor hash, because contacts compare by id and book. The
    // later checks show that a flag or the number's type does count.
    b.contact.displayName = QStringLiteral("Another name");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    b.fromCard = true;
    EXPECT_NE(a, b);
    CallDetails c = a;
    c.number.type = CallNumberType::pin;
    EXPECT_NE(a, c);
    EXPECT_TRUE(a.toString().startsWith(QStringLiteral("CallDetails(contact: Contact(id: 3")));
    // The start and the end are checked separately, so the contact's remaining fields in between
    // may change without breaking this test. Absent optionals print as null.
    EXPECT_TRUE(a.toString().endsWith(QStringLiteral(
        "number: CallNumber(type: CallNumberType.sip, number: 1), forCurrentCampaign: false, "
        "forTransfer: false, fromCard: false, missingACDCallGroupId: null, communicationId: null)")));
}
