/*
 * Checks how call-history pages and file answers are decoded from JSON, written back and compared.
 * Decoding runs from the page down to entries, their abonent and record, and a failure at some
 * depth rejects the page while naming the type and key where it arose. Absent optional parts take
 * defaults that are then written out explicitly, so the output can hold more keys than the input
 * did.
 */
#include "model_test_support.h"

#include "pbxrest/vats_api/call_history.h"

using namespace pbxrest;
using pbxtest::dump;
using pbxtest::expectDecodeError;
using pbxtest::parse;

namespace {

// A missing "data" and an empty list both give an empty page. The count is held as a
// floating-point number, so an input of 3 is written back as 3.0.
TEST(PbxCallHistory, PagesWithoutEntries) {
    EXPECT_EQ(CallHistoryResultSet::fromJson(parse(R"({"totalCount": 0})")), CallHistoryResultSet{});
    const auto page = CallHistoryResultSet::fromJsonFactory(parse(R"({"totalCount": 3, "data": []})"));
    EXPECT_EQ(page.totalCount, 3.0);
    EXPECT_TRUE(page.data.isEmpty());
    EXPECT_EQ(dump(page.toJson()), R"({"totalCount":3.0,"data":[]})");
}

// An empty abonent object is the least an entry needs, and the result equals a default-built
// entry. On writing, absent texts become "", while the absent record, contactId and contactType
// become null, so those stay distinguishable from zero or empty values.
TEST(PbxCallHistory, EntryWithAnEmptyAbonent) {
    const auto page =
        CallHistoryResultSet::fromJson(parse(R"({"totalCount": 1, "data": [{"abonent": {}}]})"));
    ASSERT_EQ(page.data.size(), 1);
    const auto& entry = page.data[0];
    EXPECT_EQ(entry, CallHistory{});
    EXPECT_FALSE(entry.record);
    EXPECT_FALSE(entry.abonent.contactId);
    EXPECT_FALSE(entry.abonent.contactType);
    EXPECT_EQ(entry.abonent.isPin, 0);
    EXPECT_EQ(
        dump(entry.toJson()),
        R"({"id":"","direction":[],"dateTime":"","abonent":{"caller":"","callerNumber":"","callerPosition":"",)"
        R"("contactId":null,"contactType":null,"isPin":0},"duration":"","isFMC":false,"isRead":0,"record":null})");
}

// Three cases must stay apart: no record (key absent or null), a record with nothing in it, and a
// record whose id is the empty text. Collapsing the first two would make an entry with an empty
// record object look as if it had none.
TEST(PbxCallHistory, RecordReference) {
    const auto empty = CallHistory::fromJson(parse(R"({"abonent": {}, "record": {}})"));
    ASSERT_TRUE(empty.record);
    EXPECT_FALSE(empty.record->id); // absent, not ""
    EXPECT_FALSE(empty.record->duration);

    const auto full =
        CallHistory::fromJson(parse(R"({"abonent": {}, "record": {"id": "", "duration": 12}})"));
    ASSERT_TRUE(full.record);
    // An optional without a value is not equal to QString(), so this line also proves that the id
    // is present.
    EXPECT_EQ(full.record->id, QString());
    EXPECT_EQ(full.record->duration, 12.0);
    EXPECT_EQ(dump(full.toJson()["record"]), R"({"id":"","duration":12.0})");
    EXPECT_FALSE(CallHistory::fromJson(parse(R"({"abonent": {}, "record": null})")).record);
}

// Required keys reject null as well as absence, and a count given as text is not converted. The
// error belongs to the level that reads the key: a record that is no object is blamed on
// CallHistory, while a bad id inside it is blamed on CallHistory$Record.
TEST(PbxCallHistory, FailuresOfThePage) {
    using Page = CallHistoryResultSet;
    expectDecodeError<Page>(R"({"data": []})", "CallHistoryResultSet", "totalCount");
    expectDecodeError<Page>(R"({"totalCount": null, "data": []})", "CallHistoryResultSet", "totalCount");
    expectDecodeError<Page>(R"({"totalCount": "3"})", "CallHistoryResultSet", "totalCount");
    expectDecodeError<Page>(R"({"totalCount": 1, "data": [{}]})", "CallHistory", "abonent");
    expectDecodeError<Page>(R"({"totalCount": 1, "data": [{"abonent": null}]})", "CallHistory", "abonent");
    expectDecodeError<Page>(R"({"totalCount": 1, "data": [{"abonent": "Ivan Petrov"}]})", "CallHistory",
                            "abonent", "Ivan Petrov");
    expectDecodeError<Page>(R"({"totalCount": 1, "data": [{"abonent": {}, "record": "rec-77"}]})",
                            "CallHistory", "record", "rec-77");
    expectDecodeError<Page>(R"({"totalCount": 1, "data": [{"abonent": {}, "duration": 12}]})", "CallHistory",
                            "duration");
    expectDecodeError<Page>(R"({"totalCount": 1, "data": [{"abonent": {}, "record": {"id": 5}}]})",
                            "CallHistory$Record", "id");
    expectDecodeError<Page>(R"({"totalCount": 1, "data": [{"abonent": {"contactId": "9"}}]})", "Abonent",
                            "contactId");
    expectDecodeError<Page>(R"({"totalCount": 1, "data": [{"abonent": {}, "direction": [{"title": 1}]}]})",
                            "CallHistory$Direction$Item", "title");
}

// The second entry leaves out most keys, so the round trip covers filled-in defaults as well as a
// full entry.
TEST(PbxCallHistory, FullEntryRoundTripsAndKeepsOrder) {
    const auto page = CallHistoryResultSet::fromJson(parse(R"({"totalCount": 2, "data": [
        {"id": "c1", "direction": [{"image": "in.svg", "title": "incoming"}, {"image": "x", "title": "missed"}],
         "dateTime": "2024-01-31 10:00:00", "abonent": {"caller": "Иван", "callerNumber": "101",
         "contactId": 11, "contactType": 1, "isPin": 1}, "duration": "00:01:05", "isFMC": true, "isRead": 1,
         "record": {"id": "r1", "duration": 65.5}},
        {"id": "c2", "abonent": {"callerNumber": "+79001234567"}}]})"));
    ASSERT_EQ(page.data.size(), 2);
    EXPECT_EQ(page.data[0].id, QStringLiteral("c1"));
    EXPECT_EQ(page.data[1].id, QStringLiteral("c2"));
    EXPECT_EQ(page.data[0].direction[1].title, QStringLiteral("missed"));
    EXPECT_EQ(page.data[0].abonent.contactId, 11.0);
    EXPECT_EQ(page.data[0].record->duration, 65.5);
    EXPECT_EQ(CallHistoryResultSet::fromJson(page.toJson()), page);
    EXPECT_EQ(CallHistoryResultSet::fromJson(page.toJson()).hashCode(), page.hashCode());

    // Swapping entries, or the direction marks within one entry, has to make pages unequal: the
    // lists are compared as sequences, not as sets.
    auto reordered = page;
    reordered.data = {page.data[1], page.data[0]};
    EXPECT_NE(reordered, page);
    auto marks = page;
    marks.data[0].direction = {page.data[0].direction[1], page.data[0].direction[0]};
    EXPECT_NE(marks, page);
}

// The content is carried as text and never decoded or validated, so blanks and line breaks
// survive. In the raw literal \n is a JSON escape, which parsing turns into the real line break
// expected below.
TEST(PbxCallHistory, FileDataKeepsTheBase64Text) {
    const char* text =
        R"({"data": "UklGRg==\n  not base64 at all", "mimeType": "audio/wav", "filename": "r1.wav"})";
    const auto file = FileData::fromJsonFactory(parse(text));
    EXPECT_EQ(file.data, QStringLiteral("UklGRg==\n  not base64 at all"));
    EXPECT_EQ(file.mimeType, QStringLiteral("audio/wav"));
    EXPECT_EQ(dump(file.toJson()), dump(parse(text)));
    EXPECT_EQ(FileData::fromJson(parse("{}")), FileData{});
}

} // namespace
