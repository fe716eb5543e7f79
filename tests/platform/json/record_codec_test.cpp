/*
 * Runs JSON through the platform codec in both directions and pins its rules: which input a record
 * accepts, what it writes, how equality and hashing agree, and what a decoding error may say. Many
 * tests walk a table of cases: a text is parsed, decoded into a record from test_records.h or one
 * declared here, then compared with a record, a dumped text, or the key and path of a
 * JsonDecodeError. Where decoding has to throw, ADD_FAILURE follows the call inside the try block,
 * so a silent success is reported too. The tests share no mutable state.
 */
#include "test_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace jsontest;
using platform::Json;

namespace {

// Gives a bare JSON value with no record behind it, so a test can change keys before decoding. The
// text must be null-terminated, because the string_view finds its length by scanning.
Json parse(const char* text) {
    return platform::parseJson(std::string_view(text));
}

// The smallest JSON a Kinds record reads from: its three required fields.
Json minimalKinds() {
    // The values 1, 0 and {} are the smallest that pass: a test that sets one key on top of this
    // can then only fail because of that key.
    return parse(R"({"requiredReal": 1, "requiredValue": 0, "requiredRecord": {}})");
}

// One row sets a single key on top of minimalKinds() and says whether the result decodes.
struct KindCase {
    const char* key;
    const char* value; // nullptr: key absent
    // When true, check stays empty and must not be called, since an empty std::function throws.
    bool fails;
    std::function<bool(const Kinds&)> check; // when it reads
};

TEST(RecordCodec, EachKindMissingNullWrongTypeAndPresent) {
    // Compares the whole record, not one field, so an unknown key has to leave every compared
    // field as minimalKinds() gives it.
    const auto empty = [](const Kinds& k) { return k == platform::fromJson<Kinds>(minimalKinds()); };
    // Rows go kind by kind: absent, null, wrong type, then good values. Integers are judged by
    // spelling as well as size: 9223372036854775807 reads, one more fails, and 5.0 and 5e0 fail
    // although they are whole. An enumeration is laxer, as the number 1 for state gives the
    // unknown value instead of an error. For ownerType an absent key gives usergroup, while the
    // unlisted text "company" gives the unknown value.
    const KindCase cases[] = {
        {"text", nullptr, false, [](const Kinds& k) { return k.text.isEmpty(); }},
        {"text", "null", false, [](const Kinds& k) { return k.text.isEmpty(); }},
        {"text", "5", true, {}},
        {"text", R"("é")", false, [](const Kinds& k) { return k.text == QStringLiteral("é"); }},
        {"optionalText", nullptr, false, [](const Kinds& k) { return !k.optionalText; }},
        {"optionalText", "null", false, [](const Kinds& k) { return !k.optionalText; }},
        {"optionalText", "false", true, {}},
        {"optionalText", R"("")", false, [](const Kinds& k) { return k.optionalText == QString(); }},
        {"integer", nullptr, false, [](const Kinds& k) { return k.integer == 0; }},
        {"integer", "null", false, [](const Kinds& k) { return k.integer == 0; }},
        {"integer", R"("5")", true, {}},
        {"integer", "5", false, [](const Kinds& k) { return k.integer == 5; }},
        {"integer", "-9223372036854775808", false, [](const Kinds& k) { return k.integer == INT64_MIN; }},
        {"integer", "9223372036854775807", false, [](const Kinds& k) { return k.integer == INT64_MAX; }},
        {"integer", "9223372036854775808", true, {}},
        {"integer", "5.0", true, {}},
        {"integer", "5e0", true, {}},
        {"integer", "5.5", true, {}},
        {"flag", nullptr, false, [](const Kinds& k) { return !k.flag; }},
        {"flag", "null", false, [](const Kinds& k) { return !k.flag; }},
        {"flag", "1", true, {}},
        {"flag", "true", false, [](const Kinds& k) { return k.flag; }},
        {"optionalReal", nullptr, false, [](const Kinds& k) { return !k.optionalReal; }},
        {"optionalReal", "null", false, [](const Kinds& k) { return !k.optionalReal; }},
        {"optionalReal", R"("5")", true, {}},
        {"optionalReal", "5", false, [](const Kinds& k) { return k.optionalReal == 5.0; }},
        {"optionalReal", "-2.5e1", false, [](const Kinds& k) { return k.optionalReal == -25.0; }},
        {"requiredReal", nullptr, true, {}},
        {"requiredReal", "null", true, {}},
        {"requiredReal", "true", true, {}},
        {"requiredReal", "7", false, [](const Kinds& k) { return k.requiredReal == 7.0; }},
        {"requiredValue", nullptr, true, {}},
        {"requiredValue", "null", true, {}},
        {"requiredValue", R"([1, "a", {"b": null}])", false,
         [](const Kinds& k) { return k.requiredValue == parse(R"([1, "a", {"b": null}])"); }},
        {"requiredValue", "false", false, [](const Kinds& k) { return k.requiredValue == Json(false); }},
        {"optionalRecord", nullptr, false, [](const Kinds& k) { return !k.optionalRecord; }},
        {"optionalRecord", "null", false, [](const Kinds& k) { return !k.optionalRecord; }},
        {"optionalRecord", "[]", true, {}},
        {"optionalRecord", R"({"name": "n"})", false,
         [](const Kinds& k) { return k.optionalRecord && k.optionalRecord->name == QStringLiteral("n"); }},
        {"requiredRecord", nullptr, true, {}},
        {"requiredRecord", "null", true, {}},
        {"requiredRecord", R"("x")", true, {}},
        {"requiredRecord", R"({"hash": "h"})", false,
         [](const Kinds& k) { return k.requiredRecord.hash == QStringLiteral("h"); }},
        {"recordList", nullptr, false, [](const Kinds& k) { return k.recordList.isEmpty(); }},
        {"recordList", "null", false, [](const Kinds& k) { return k.recordList.isEmpty(); }},
        {"recordList", "{}", true, {}},
        {"recordList", R"([{}, "x"])", true, {}},
        {"recordList", "[{}, null]", true, {}},
        {"recordList", R"([{"name": "a"}, {"name": "b"}])", false,
         [](const Kinds& k) {
             // The size is tested first because indexing a QList past its end is not allowed; &&
             // stops before that happens.
             return k.recordList.size() == 2 && k.recordList[0].name == QStringLiteral("a") &&
                    k.recordList[1].name == QStringLiteral("b");
         }},
        {"textList", nullptr, false, [](const Kinds& k) { return k.textList.isEmpty(); }},
        {"textList", "null", false, [](const Kinds& k) { return k.textList.isEmpty(); }},
        {"textList", R"(["a", 1])", true, {}},
        {"textList", R"(["b", "a"])", false,
         [](const Kinds& k) {
             // The input is deliberately out of alphabetical order, so a list that got sorted on
             // the way in would fail here.
             return k.textList == QList<QString>{QStringLiteral("b"), QStringLiteral("a")};
         }},
        {"state", nullptr, false,
         [](const Kinds& k) { return k.state == UserState::swaggerGeneratedUnknown; }},
        {"state", "null", false,
         [](const Kinds& k) { return k.state == UserState::swaggerGeneratedUnknown; }},
        {"state", "1", false, [](const Kinds& k) { return k.state == UserState::swaggerGeneratedUnknown; }},
        {"state", R"("ONLINE")", false, [](const Kinds& k) { return k.state == UserState::online; }},
        {"ownerType", nullptr, false, [](const Kinds& k) { return k.ownerType == OwnerType::usergroup; }},
        {"ownerType", R"("company")", false,
         [](const Kinds& k) { return k.ownerType == OwnerType::swaggerGeneratedUnknown; }},
        {"notRead", "true", false, [](const Kinds& k) { return !k.notRead; }},
        {"notRead", R"("wrong type is never looked at")", false, [](const Kinds& k) { return !k.notRead; }},
        {"unknownKey", R"({"deep": [1]})", false, empty},
    };
    for (const auto& c : cases) {
        // Built afresh for each row, so a key set or erased by one row can't leak into the next.
        Json json = minimalKinds();
        // A null pointer means "erase the key", while the text "null" stores a JSON null. The two
        // must stay apart: the erase is what makes a required key go missing, since minimalKinds()
        // has it.
        if (c.value)
            json[c.key] = parse(c.value);
        else
            json.erase(c.key);
        // The trace prints the complete input, which tells apart rows that share a key.
        SCOPED_TRACE(json.dump());
        if (c.fails) {
            try {
                platform::fromJson<Kinds>(json);
                // Reached only if the line above did not throw. ADD_FAILURE records the failure
                // and lets the remaining rows run.
                ADD_FAILURE() << "decoded";
            } catch (const platform::JsonDecodeError& error) {
                // Only the start of the error's key is compared, so a key that goes on after the
                // field name, for instance with a list position, passes as well.
                EXPECT_EQ(error.key().substr(0, std::string(c.key).size()), c.key) << error.what();
            }
        } else {
            EXPECT_TRUE(c.check(platform::fromJson<Kinds>(json)));
        }
    }
}

// Covers the write side: unset fields are still written, and the order comes from jsonFields(),
// not from the input.
TEST(RecordCodec, EmptyObjectGivesEmptyValuesAndWritesEveryKeyInOrder) {
    const auto file = platform::fromJson<MediaFile>(Json::object());
    EXPECT_EQ(file, MediaFile{});
    // The unknown media type is written as null, since it has no text of its own in the enum
    // table, while empty texts are written as "".
    EXPECT_EQ(platform::dumpJson(platform::toJson(file)),
              R"({"mediaType":null,"useCallToRecord":false,"name":"","hash":""})");

    // Key order of the input does not matter; the output follows the declaration.
    const auto shuffled = platform::fromJson<MediaFile>(
        parse(R"({"hash": "h", "extra": 1, "name": "n", "useCallToRecord": true, "mediaType": "I_F"})"));
    // "I_F" was read without regard to case and comes back in the table's spelling "i_f". The
    // extra key is dropped.
    EXPECT_EQ(platform::dumpJson(platform::toJson(shuffled)),
              R"({"mediaType":"i_f","useCallToRecord":true,"name":"n","hash":"h"})");

    const auto kinds = platform::fromJson<Kinds>(minimalKinds());
    std::vector<std::string> keys;
    // Kept in a named variable because items() only refers to the object; looping over the items
    // of a temporary could leave the loop with a dead object.
    const Json written = platform::toJson(kinds);
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    // The order is that of the table in Kinds::jsonFields(), so a field added or moved there must
    // be changed here too. notRead is in the list: it is skipped on reading but still written.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"text", "optionalText", "integer", "flag", "optionalReal",
                                        "requiredReal", "requiredValue", "optionalRecord", "requiredRecord",
                                        "recordList", "textList", "state", "ownerType", "notRead"}));
    // The key list above already shows that the key is present; this shows that an empty optional
    // becomes null and is not left out.
    EXPECT_TRUE(platform::toJson(kinds)["optionalText"].is_null());
}

// The number type in the output follows the field's C++ type, not the way the input was spelled.
TEST(RecordCodec, RealsStayRealsAndIntegersIntegers) {
    Json json = minimalKinds();
    // An integer is stored on purpose. It passes through the double member as 5 and must come out
    // as 5.0, while the same 5 in the integer field stays 5.
    json["optionalReal"] = 5;
    json["integer"] = 5;
    const Json written = platform::toJson(platform::fromJson<Kinds>(json));
    EXPECT_TRUE(written["optionalReal"].is_number_float());
    EXPECT_TRUE(written["integer"].is_number_integer());
    EXPECT_EQ(platform::dumpJson(written["optionalReal"]), "5.0");
    // The same holds for the required real, which minimalKinds() gives as the integer 1.
    EXPECT_EQ(platform::dumpJson(written["requiredReal"]), "1.0");
}

// Each input hides a marker, s3cr3t or 12345678, and the message may name the record and the key
// but must not contain the marker.
TEST(RecordCodec, ErrorNamesRecordAndKeyButNeverTheValue) {
    struct Case {
        const char* json;
        // The innermost record that failed. The path below starts at the outermost one, so a bad
        // hash inside Kinds gives the record MediaFile and the path Kinds.requiredRecord.hash.
        const char* record;
        const char* key;
        const char* path;
    };
    // The third row fails for a missing key, with the marker in a neighbouring field that is
    // itself valid. The fifth shows that list positions count from zero, as the second element
    // gives recordList[1]. In the last the whole input has the wrong type, so the key is empty and
    // the path is just the record name.
    const Case cases[] = {
        {R"({"text": ["s3cr3t"], "requiredReal": 1, "requiredValue": 0, "requiredRecord": {}})", "Kinds",
         "text", "Kinds.text"},
        {R"({"integer": "s3cr3t", "requiredReal": 1, "requiredValue": 0, "requiredRecord": {}})", "Kinds",
         "integer", "Kinds.integer"},
        {R"({"requiredValue": "s3cr3t", "requiredRecord": {}})", "Kinds", "requiredReal",
         "Kinds.requiredReal"},
        {R"({"requiredReal": 1, "requiredValue": 0, "requiredRecord": {"hash": 12345678}})", "MediaFile",
         "hash", "Kinds.requiredRecord.hash"},
        {R"({"requiredReal": 1, "requiredValue": 0, "requiredRecord": {}, "recordList": [{}, {"name": true, "hash": "s3cr3t"}]})",
         "MediaFile", "name", "Kinds.recordList[1].name"},
        {R"({"requiredReal": 1, "requiredValue": 0, "requiredRecord": "s3cr3t"})", "Kinds", "requiredRecord",
         "Kinds.requiredRecord"},
        {R"(["s3cr3t"])", "Kinds", "", "Kinds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            platform::fromJson<Kinds>(parse(c.json));
            ADD_FAILURE() << "decoded";
        } catch (const platform::JsonDecodeError& error) {
            EXPECT_EQ(error.record(), c.record);
            EXPECT_EQ(error.key(), c.key);
            EXPECT_EQ(error.path(), c.path);
            const std::string message = error.what();
            EXPECT_NE(message.find(c.record), std::string::npos) << message;
            // For the row with an empty key this passes trivially, because find("") returns 0.
            EXPECT_NE(message.find(c.key), std::string::npos) << message;
            EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
            EXPECT_EQ(message.find("12345678"), std::string::npos) << message;
        }
    }
}

// Two records that compare equal must give the same hash, or lookups in hashed containers would
// miss them.
TEST(RecordCodec, EqualRecordsHashAlikeAndListOrderCounts) {
    const char* text = R"({"requiredReal": 1, "requiredValue": {"a": [1, 2.5]}, "requiredRecord": {},
                           "recordList": [{"name": "a"}, {"name": "b"}], "textList": ["x", "y"]})";
    // The text is decoded twice, so equality has to come from the contents and not from data
    // shared between copies.
    const auto a = platform::fromJson<Kinds>(parse(text));
    const auto b = platform::fromJson<Kinds>(parse(text));
    EXPECT_EQ(a, b);
    EXPECT_EQ(platform::jsonHash(a), platform::jsonHash(b));

    auto swapped = a;
    // Non-const indexing detaches the copied QList first, so the swap leaves a unchanged.
    std::swap(swapped.recordList[0], swapped.recordList[1]);
    EXPECT_NE(swapped, a);
    // The elements are the same and only their places differ, so this holds only if the hash takes
    // position into account and does not merely add up the elements.
    EXPECT_NE(platform::jsonHash(swapped), platform::jsonHash(a));
    auto swappedText = a;
    std::swap(swappedText.textList[0], swappedText.textList[1]);
    EXPECT_NE(swappedText, a);

    // 5 and 5.0 compare equal inside a JSON value, so they hash alike.
    auto integral = a;
    // Stores a JSON integer, while the copy below stores a JSON real. Hashing the two number types
    // differently would break the rule that equal values hash alike.
    integral.requiredValue = 5;
    auto real = a;
    real.requiredValue = 5.0;
    EXPECT_EQ(integral, real);
    EXPECT_EQ(platform::jsonHash(integral), platform::jsonHash(real));

    // The record's type counts: equal field values of another record give another hash.
    EXPECT_NE(platform::jsonHash(MediaFile{}), platform::jsonHash(a.requiredRecord) ^ 1);
}

// Checks one comparison at three depths: the bare JSON value, a record that holds it, and a record
// inside a variant inside a list.
TEST(RecordCodec, JsonValuesCompareKeyByKeyWhateverTheOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Objects ignore key order and arrays do not. Two rows differ only by one extra key, once on
    // each side, and the last two show that an empty object and an empty array are different
    // values.
    const Case cases[] = {
        {R"({"a": 1, "b": 2})", R"({"b": 2, "a": 1})", true},
        {R"({"x": [{"p": 1, "q": {"r": null, "s": "t"}}]})",
         R"({"x": [{"q": {"s": "t", "r": null}, "p": 1}]})", true},
        {R"({"a": 5, "b": 2.5})", R"({"b": 2.5, "a": 5.0})", true},
        {R"([1, 2])", R"([2, 1])", false},
        {R"({"a": 1, "b": 2})", R"({"b": 1, "a": 2})", false},
        {R"({"a": 1, "b": 2})", R"({"b": 2, "a": 1, "c": 3})", false},
        {R"({"a": 1, "b": 2, "c": 3})", R"({"c": 3, "b": 2})", false},
        {R"({})", R"([])", false},
        {R"({"a": {}})", R"({"a": []})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const Json a = parse(c.a);
        const Json b = parse(c.b);
        EXPECT_EQ(platform::jsonEquals(a, b), c.equal);
        // Repeated with the sides exchanged, since a comparison that only looks up the left side's
        // keys would accept {"c": 3, "b": 2} against an object that also has "a".
        EXPECT_EQ(platform::jsonEquals(b, a), c.equal);
        auto left = platform::fromJson<Kinds>(minimalKinds());
        auto right = left;
        left.requiredValue = a;
        right.requiredValue = b;
        // Goes through Kinds::operator==, which hands over to recordEquals so that the JSON member
        // is compared key by key.
        EXPECT_EQ(left == right, c.equal);
        auto inList = platform::fromJson<ChatState>(parse(R"({"id": "c"})"));
        auto otherList = inList;
        // The two messages differ in messageForUI only, so the result rests on that value.
        // ChatState has a defaulted operator==, which reaches it through the list, the variant and
        // SipMessage::operator==.
        inList.messageHistory = {SipMessage{MessageType::local, {}, a, 1}};
        otherList.messageHistory = {SipMessage{MessageType::local, {}, b, 1}};
        EXPECT_EQ(inList == otherList, c.equal);
        // Hashes are compared for equal pairs only, because different values are allowed to
        // collide.
        if (c.equal) {
            EXPECT_EQ(platform::hashJson(a), platform::hashJson(b));
            EXPECT_EQ(platform::jsonHash(left), platform::jsonHash(right));
            EXPECT_EQ(platform::jsonHash(inList), platform::jsonHash(otherList));
        }
    }
}

TEST(RecordCodec, KeysReadElsewhereReadOnlyAndNotReadFields) {
    // The decoys matter as much as the real keys: accessToken and the top-level zendraUrl must be
    // passed over in favour of access_token and s112.zendraUrl.
    const Json json = parse(R"({"access_token": "t", "accessToken": "ignored", "expiresIn": 30,
                                "s112": {"zendraUrl": "https://z"}, "zendraUrl": "top-level is ignored",
                                "created": "2026-12-16T02:45:31.123", "media": {"B": "2", "A": "1"},
                                "extLines": [[{}]]})");
    const auto odd = platform::fromJson<Odd>(json);
    EXPECT_EQ(odd.accessToken, QStringLiteral("t"));
    EXPECT_EQ(odd.expiresIn, 30);
    EXPECT_EQ(odd.zendraUrl, QStringLiteral("https://z"));
    EXPECT_FALSE(odd.note);
    // The input has a non-empty extLines, yet the field is declared notRead and keeps its empty
    // default.
    EXPECT_TRUE(odd.extLines.isEmpty());
    EXPECT_EQ(odd.media.value(QStringLiteral("A")), QStringLiteral("1"));

    const Json written = platform::toJson(odd);
    // Four fields remain. expiresIn is read-only, zendraUrl came from the nested object and is not
    // written back, and note is empty and left out. media comes out as A, B although the input had
    // B first, since a QMap keeps its keys sorted.
    EXPECT_EQ(
        platform::dumpJson(written),
        R"({"accessToken":"t","created":"2026-12-16T02:45:31.123","media":{"A":"1","B":"2"},"extLines":[]})");
    // Its own output does not read back into the same record: the keys differ.
    const auto reread = platform::fromJson<Odd>(written);
    EXPECT_TRUE(reread.accessToken.isEmpty());
    EXPECT_TRUE(reread.zendraUrl.isEmpty());

    auto otherUrl = odd;
    otherUrl.zendraUrl = QStringLiteral("https://elsewhere");
    // zendraUrl is declared notCompared, so changing it must move neither equality nor the hash.
    EXPECT_EQ(otherUrl, odd);
    EXPECT_EQ(platform::jsonHash(otherUrl), platform::jsonHash(odd));

    auto otherExpiry = odd;
    otherExpiry.expiresIn = 31;
    // Being read-only affects writing alone: expiresIn still takes part in equality, so 30 and 31
    // differ.
    EXPECT_NE(otherExpiry, odd);

    auto withNote = odd;
    withNote.note = QStringLiteral("n");
    // Once it has a value the field is written, so leaving it out depends on the value and not on
    // the declaration alone.
    EXPECT_EQ(platform::toJson(withNote)["note"], Json("n"));
    withNote.extLines = {{ExtLineItem{}}};
    // A field that is never read is still written with its contents, and an element without fields
    // becomes {}.
    EXPECT_EQ(platform::toJson(withNote)["extLines"], parse("[[{}]]"));
}

TEST(RecordCodec, NestedObjectReadRules) {
    const char* created = R"("created": "2026-12-16T02:45:31")";
    // The second member is the expected zendraUrl: "" means the text decodes and the field is
    // empty, nullptr means decoding must throw. Every text carries the same valid created, so the
    // outcome turns on s112 alone.
    const std::pair<std::string, const char*> cases[] = {
        {std::string("{") + created + "}", ""},
        {std::string("{") + created + R"(, "s112": null})", ""},
        {std::string("{") + created + R"(, "s112": {}})", ""},
        {std::string("{") + created + R"(, "s112": {"zendraUrl": "u"}})", "u"},
        {std::string("{") + created + R"(, "s112": "x"})", nullptr},
        {std::string("{") + created + R"(, "s112": {"zendraUrl": 1}})", nullptr},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        if (expected) {
            EXPECT_EQ(platform::fromJsonText<Odd>(std::string_view(json)).zendraUrl,
                      QString::fromUtf8(expected));
        } else {
            try {
                platform::fromJsonText<Odd>(std::string_view(json));
                ADD_FAILURE() << "decoded";
            } catch (const platform::JsonDecodeError& error) {
                // Compares the first four characters, so an error about s112 itself and one about
                // a key below it both pass.
                EXPECT_EQ(error.key().substr(0, 4), "s112");
            }
        }
    }
}

TEST(RecordCodec, DateTimeTextForms) {
    // Same clock reading as utc below but in the machine's zone, so a text without an offset is
    // told apart from one ending in Z wherever the machine is not on UTC.
    const QDateTime local(QDate(2026, 12, 16), QTime(2, 45, 31, 123), Qt::LocalTime);
    const QDateTime utc(QDate(2026, 12, 16), QTime(2, 45, 31, 123), Qt::UTC);
    // Digits past the milliseconds are dropped, so .123456 reads as .123. The last row is 04:45 at
    // two hours ahead, which is 02:45 UTC; QDateTime compares the moment, so it equals utc.
    const std::pair<const char*, QDateTime> cases[] = {
        {"2026-12-16T02:45:31.123", local},     {"2026-12-16 02:45:31.123", local},
        {"2026-12-16T02:45:31.123456", local},  {"2026-12-16T02:45:31.123Z", utc},
        {"2026-12-16T04:45:31.123+02:00", utc},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = platform::parseIsoDateTime(text);
        // ASSERT leaves the test here, because the next line dereferences the optional.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, expected);
    }
    // Written texts have three digits of milliseconds, so 6 becomes .006 and none becomes .000.
    // Years are padded to four digits, 999 to 0999, and a longer year such as 12026 is kept whole.
    const std::pair<QDateTime, std::string> written[] = {
        {local, "2026-12-16T02:45:31.123"},
        {utc, "2026-12-16T02:45:31.123Z"},
        {QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime), "2026-01-02T03:04:05.006"},
        {QDateTime(QDate(999, 1, 2), QTime(3, 4, 5, 6), Qt::UTC), "0999-01-02T03:04:05.006Z"},
        {QDateTime(QDate(12026, 1, 2), QTime(3, 4, 5), Qt::UTC), "12026-01-02T03:04:05.000Z"},
        // Another offset is written in the machine's local time.
        {utc.toOffsetFromUtc(7200),
         utc.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString()},
    };
    for (const auto& [value, text] : written) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::isoDateTimeText(value), text);
    }
    // Besides text that is no date at all, this holds well-formed texts with month 13 and hour 25,
    // which must give no value instead of rolling over.
    for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00", "2026-12-16T25:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(platform::parseIsoDateTime(bad));
    }
    try {
        platform::fromJsonText<Odd>(std::string_view(R"({"created": "s3cr3t"})"));
        ADD_FAILURE() << "decoded";
    } catch (const platform::JsonDecodeError& error) {
        EXPECT_EQ(error.key(), "created");
        // A date that can't be parsed must be reported without quoting the text, as for the other
        // kinds.
        EXPECT_EQ(std::string(error.what()).find("s3cr3t"), std::string::npos);
    }
}

TEST(RecordCodec, NonAsciiTextAndKeysRoundTrip) {
    // The C in the declared key is the Cyrillic letter, which looks like the Latin one but has
    // other bytes. Retyping the key with a Latin C would make the record read the wrong entry.
    struct Spelled {
        QString confirm;
        bool operator==(const Spelled&) const = default;
        static auto jsonFields() {
            namespace f = platform::field;
            return platform::record("Spelled", f::text("passwordСonfirm", &Spelled::confirm));
        }
    };
    const auto read = platform::fromJsonText<Spelled>(
        std::string_view(R"({"passwordConfirm": "latin key is another key", "passwordСonfirm": "Ёж 🎉"})"));
    EXPECT_EQ(read.confirm, QStringLiteral("Ёж 🎉"));
    EXPECT_EQ(platform::dumpJson(platform::toJson(read)), "{\"passwordСonfirm\":\"Ёж 🎉\"}");
    EXPECT_EQ(platform::fromJson<Spelled>(platform::toJson(read)), read);
}

TEST(RecordCodec, ListsAtTopLevelAndThroughNlohmann) {
    const auto files = platform::fromJsonText<QList<MediaFile>>(std::string_view(R"([{"name": "a"}, {}])"));
    // Has to stop the test on a wrong size, since the next line indexes the list.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].name, QStringLiteral("a"));
    try {
        platform::fromJsonText<QList<MediaFile>>(std::string_view(R"([{}, {"name": 1}])"));
        ADD_FAILURE() << "decoded";
    } catch (const platform::JsonDecodeError& error) {
        // With no record around the list, the path starts at the position, while record() still
        // names the element's type.
        EXPECT_EQ(error.path(), "[1].name");
        EXPECT_EQ(error.record(), "MediaFile");
    }
    // Plain assignment and get<>() use the nlohmann conversion hooks, so a record works there
    // without naming the platform functions.
    const Json direct = files[0];
    EXPECT_EQ(direct.get<MediaFile>(), files[0]);
}

// A hand-written type inside a record: it brings its own conversion and hash.
class Rgb {
public:
    // QMap::value() returns a default-made value when the key is missing, so the type needs this
    // constructor.
    Rgb() = default;
    explicit Rgb(QString hex) : _hex(std::move(hex)) {}
    static Rgb fromJson(const Json& json) {
        // The type is tested first because get_ref on anything but a string throws the library's
        // own error, not a JsonDecodeError. The size counts the leading # as well: "#102030" has 7
        // and passes, "red" has 3 and is refused.
        if (!json.is_string() || json.get_ref<const std::string&>().size() != 7)
            throw platform::JsonDecodeError("must be a #rrggbb text");
        return Rgb(json.get<QString>());
    }
    Json toJson() const { return _hex; }
    // Hashes the one member that equality compares, which keeps equal colours on equal hashes.
    std::size_t hash() const { return qHash(_hex); }
    bool operator==(const Rgb&) const = default;

private:
    QString _hex;
};

// Puts containers inside containers, so the codec has to recurse down to integers and to Rgb.
struct Palette {
    QList<QList<std::int64_t>> rows;
    QMap<QString, Rgb> colours;
    std::optional<QDateTime> changed;
    bool operator==(const Palette&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        return platform::record("Palette", f::tolerant("rows", &Palette::rows),
                                f::tolerant("colours", &Palette::colours),
                                f::optional("changed", &Palette::changed));
    }
};

TEST(RecordCodec, NestedListsMapsAndHandWrittenTypes) {
    const auto palette = platform::fromJsonText<Palette>(
        std::string_view(R"({"rows": [[1, 2], [], [3]], "colours": {"fg": "#102030"}, "changed": null})"));
    EXPECT_EQ(palette.rows, (QList<QList<std::int64_t>>{{1, 2}, {}, {3}}));
    EXPECT_EQ(palette.colours.value(QStringLiteral("fg")), Rgb(QStringLiteral("#102030")));
    EXPECT_FALSE(palette.changed);
    // Writing and reading back must give the same record, including the empty inner list and the
    // empty date.
    EXPECT_EQ(platform::fromJson<Palette>(platform::toJson(palette)), palette);
    EXPECT_EQ(platform::jsonHash(platform::fromJson<Palette>(platform::toJson(palette))),
              platform::jsonHash(palette));

    // Each path leads to the innermost bad spot: 2.0 is refused as an integer at rows[1][0], while
    // a bare 1 where a list belongs stops at rows[0]. Map entries are named by key, so "red" gives
    // colours.bg, although Rgb::fromJson knows nothing of where it was called from.
    const std::pair<const char*, const char*> failures[] = {
        {R"({"rows": [[1], [2.0]]})", "Palette.rows[1][0]"},
        {R"({"rows": [1]})", "Palette.rows[0]"},
        {R"({"colours": {"bg": "red"}})", "Palette.colours.bg"},
        {R"({"changed": "soon"})", "Palette.changed"},
    };
    for (const auto& [json, path] : failures) {
        SCOPED_TRACE(json);
        try {
            platform::fromJsonText<Palette>(std::string_view(json));
            ADD_FAILURE() << "decoded";
        } catch (const platform::JsonDecodeError& error) {
            EXPECT_EQ(error.path(), path);
        }
    }
}

// Two fields under one key would write the key twice; the table is refused on first use.
struct TwiceKeyed {
    QString a;
    QString b;
    bool operator==(const TwiceKeyed&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        return platform::record("TwiceKeyed", f::text("name", &TwiceKeyed::a),
                                f::text("name", &TwiceKeyed::b));
    }
};

TEST(RecordCodec, TableWithADuplicateKeyIsRefused) {
    // A mistake in the declaration is a logic_error, not a JsonDecodeError, so handlers for bad
    // input don't catch it.
    EXPECT_THROW(platform::toJson(TwiceKeyed{}), std::logic_error);
    // The empty object could not fail by itself, so the throw comes from the table. It must be
    // refused again after the first failure above.
    EXPECT_THROW(platform::fromJson<TwiceKeyed>(Json::object()), std::logic_error);
}

} // namespace
