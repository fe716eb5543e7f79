// Stored byte layouts: exact bytes of every tag, round trips, truncated and malformed input.
#include "test_records.h"

#include "platform/store/adapter_registry.h"
#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"
#include "platform/store/store_error.h"

#include <gtest/gtest.h>

using platform::BinaryReader;
using platform::BinaryWriter;
using platform::StoreDateTime;
using platform::StoreError;
using platform::StoreKey;
using platform::StoreLinkList;
using platform::StoreValue;

namespace {

// Pins the stored byte format by encoding values and decoding bytes directly, without a database.
// The encode and decode helpers share one registry holding two record adapters. One table of
// values and their exact bytes drives the layout test in both directions and the test that cuts
// each layout short. Further tables give malformed bytes with the expected message, and values the
// writer must refuse. A changed byte in the layout table means that data already stored would be
// read differently.
class StoreCodec : public ::testing::Test {
protected:
    StoreCodec() {
        adapters.registerAdapter(std::make_unique<storetest::NoteAdapter>());
        adapters.registerAdapter(std::make_unique<storetest::DirectionAdapter>());
    }

    QByteArray encode(const StoreValue& value) const {
        BinaryWriter writer(adapters);
        writer.writeValue(value);
        return writer.bytes();
    }
    // Also checks that the value used up all its bytes, so a reader that stops early fails even if
    // the value is right.
    StoreValue decode(const QByteArray& bytes) const {
        BinaryReader reader(adapters, bytes);
        StoreValue value = reader.readValue();
        EXPECT_TRUE(reader.atEnd());
        return value;
    }
    // Returns the error text so that callers can compare it exactly. Input that decodes without an
    // error gives a marker text that matches none of the expected messages.
    QString decodeError(const QByteArray& bytes) const {
        try {
            BinaryReader reader(adapters, bytes);
            reader.readValue();
        } catch (const StoreError& error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    }

    platform::AdapterRegistry adapters;
};

// The hex is split in the table by field: first the tag byte, then counts, lengths and contents.
struct LayoutCase {
    const char* name;
    StoreValue value;
    const char* hex;
};

std::vector<LayoutCase> layoutCases() {
    using storetest::Direction;
    using storetest::Note;
    return {
        {"null", StoreValue(), "00"},
        {"integer as double", StoreValue(5),
         "01"
         "0000000000001440"},
        {"negative integer", StoreValue(-1),
         "01"
         "000000000000f0bf"},
        {"flag true", StoreValue(true),
         "02"
         "01"},
        {"flag false", StoreValue(false),
         "02"
         "00"},
        {"double", StoreValue(1.5),
         "03"
         "000000000000f83f"},
        {"text utf-8", StoreValue(QStringLiteral("h\u00e9")),
         "04"
         "03000000"
         "68c3a9"},
        {"empty text", StoreValue(QString()),
         "04"
         "00000000"},
        {"list", StoreValue(StoreValue::List{StoreValue(1), StoreValue("a"), StoreValue()}),
         "0a"
         "03000000"
         "01"
         "000000000000f03f"
         "04"
         "01000000"
         "61"
         "00"},
        {"map", StoreValue(StoreValue::Map{{QStringLiteral("playback"), StoreValue("Speakers")}}),
         "0b"
         "01000000"
         "08000000"
         "706c61796261636b"
         "04"
         "08000000"
         "537065616b657273"},
        {"link list",
         StoreValue(StoreLinkList{QStringLiteral("chat-messages"), {StoreKey(3), StoreKey("x")}}),
         "0c"
         "02000000"
         "0d"
         "636861742d6d65737361676573"
         "00"
         "03000000"
         "01"
         "01"
         "78"},
        {"date-time utc", StoreValue(StoreDateTime{1000, true}),
         "12"
         "0000000000408f40"
         "01"},
        {"date-time local", StoreValue(StoreDateTime{1000, false}),
         "12"
         "0000000000408f40"
         "00"},
        {"record with fields", StoreValue::record(Note{QStringLiteral("a"), 3, {}}),
         "29"
         "03"
         "00"
         "04"
         "01000000"
         "61"
         "01"
         "01"
         "0000000000000840"
         "02"
         "00"},
        {"record of one byte", StoreValue::record(Direction::remote),
         "26"
         "02"},
        {"record in a list", StoreValue(StoreValue::List{StoreValue::record(Direction::local)}),
         "0a"
         "01000000"
         "26"
         "01"},
    };
}

TEST_F(StoreCodec, EveryTagHasItsLayoutAndReadsBack) {
    for (const auto& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = QByteArray::fromHex(c.hex);
        // Comparing hex texts makes a mismatch readable in the failure output.
        EXPECT_EQ(encode(c.value).toHex(), expected.toHex());
        // Decodes the bytes from the table and not the output of encode, so an error made alike in
        // writer and reader cannot cancel out.
        EXPECT_TRUE(decode(expected) == c.value);
    }
}

TEST_F(StoreCodec, EveryShortenedLayoutFailsWithNotEnoughBytes) {
    for (const auto& c : layoutCases()) {
        const QByteArray full = QByteArray::fromHex(c.hex);
        // Runs from no bytes at all up to one byte short. Five bytes of layout, for instance, are
        // tried at sizes 0 to 4, and each must give the same message.
        for (qsizetype size = 0; size < full.size(); ++size) {
            SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(size));
            EXPECT_EQ(decodeError(full.left(size)), QStringLiteral("Not enough bytes available."));
        }
    }
}

TEST_F(StoreCodec, RecordIgnoresUnknownFieldsAndReadsMissingOnesAsNull) {
    // Field count 2: field 7 (unknown to the reader) and field 0; fields 1 and 2 are missing.
    const QByteArray bytes = QByteArray::fromHex("29"
                                                 "02"
                                                 "07"
                                                 "04"
                                                 "05000000"
                                                 "6578747261"
                                                 "00"
                                                 "04"
                                                 "02000000"
                                                 "6869");
    // Every field value carries its own tag, so the reader can step over field 7, the text
    // "extra", without knowing it. Field 0 then gives "hi", and the missing fields become 0 and an
    // empty list.
    const StoreValue value = decode(bytes);
    ASSERT_NE(value.as<storetest::Note>(), nullptr);
    EXPECT_EQ(*value.as<storetest::Note>(), (storetest::Note{QStringLiteral("hi"), 0, {}}));
}

TEST_F(StoreCodec, OneByteRecordReadsAnyOtherByteAsLocal) {
    // Only the byte 02 stands for remote. These samples lie on both sides of it, and all must fall
    // back to local without an error.
    for (const char* hex : {"2600", "2601", "2603", "26ff"}) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(decode(QByteArray::fromHex(hex)).toRecord<storetest::Direction>(),
                  storetest::Direction::local);
    }
}

TEST_F(StoreCodec, MalformedInputFailsWithItsReason) {
    // Some bytes worth tracing: 0x52 is 82, and less 32 that is type id 50. The fraction case
    // holds 1.5. The wrong-kind case is a Note whose field 0 is a flag instead of a text. The
    // nesting case is 100 lists of one element each, with a null in the innermost.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"unknown tag", QByteArray::fromHex("05"), "Unknown value tag 5."},
        {"unregistered type id",
         QByteArray::fromHex("52"
                             "00"),
         "No adapter is registered for type id 50."},
        {"integer with a fraction",
         QByteArray::fromHex("01"
                             "000000000000f83f"),
         "Stored integer is not a whole number."},
        {"integer not a number",
         QByteArray::fromHex("01"
                             "000000000000f87f"),
         "Stored integer is not a whole number."},
        {"required field missing",
         QByteArray::fromHex("29"
                             "00"),
         "Required field 0 is missing."},
        {"field of the wrong kind",
         QByteArray::fromHex("29"
                             "01"
                             "00"
                             "02"
                             "01"),
         "Expected a stored text, found flag."},
        {"unknown link key kind",
         QByteArray::fromHex("0c"
                             "01000000"
                             "00"
                             "07"
                             "00"),
         "Unknown link key kind 7."},
        {"nested too deeply", QByteArray::fromHex(QByteArray("0a01000000").repeated(100) + "00"),
         "Stored value is nested too deeply."},
        // A count far beyond the bytes present is short input, not a huge allocation.
        {"huge list count",
         QByteArray::fromHex("0a"
                             "ffffffff"
                             "00"),
         "Not enough bytes available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeError(c.bytes), QString::fromUtf8(c.message));
    }
}

TEST_F(StoreCodec, ValuesThatCannotBeWrittenAreRefused) {
    struct Unregistered {};
    // A double holds every whole number up to 2^53 exactly, but 2^53 + 1 would be rounded, so it
    // is refused. A link key must fit its 4-byte number, which rules out -1, or its 1-byte length,
    // which rules out 256 characters.
    const struct {
        const char* name;
        StoreValue value;
    } cases[] = {
        {"integer beyond 2^53", StoreValue(static_cast<long long>((1LL << 53) + 1))},
        {"record without adapter", StoreValue::record(Unregistered{})},
        {"link key out of range", StoreValue(StoreLinkList{QStringLiteral("b"), {StoreKey(-1)}})},
        {"link text key too long",
         StoreValue(StoreLinkList{QStringLiteral("b"), {StoreKey(QString(256, 'k'))}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(encode(c.value), StoreError);
    }
    // The limit itself is still accepted: one tag byte and eight bytes of double.
    EXPECT_EQ(encode(StoreValue(static_cast<long long>(1LL << 53))).size(), 9);
}

TEST_F(StoreCodec, AdapterIdsAndTypesAreTakenOnce) {
    EXPECT_THROW(adapters.registerAdapter(std::make_unique<storetest::NoteAdapter>()), StoreError);
    // A record type that no adapter in the fixture handles, with an id chosen by the test, so that
    // each refusal below is due to the id alone.
    class Other final : public platform::RecordAdapter<int> {
    public:
        explicit Other(std::uint8_t id) : _id(id) {}
        std::uint8_t typeId() const override { return _id; }
        int read(BinaryReader& reader) const override { return reader.readByte(); }
        void write(BinaryWriter& writer, const int& value) const override {
            writer.writeByte(static_cast<std::uint8_t>(value));
        }

    private:
        std::uint8_t _id;
    };
    // Id 9 belongs to the Note adapter. Id 224 plus 32 is 256, which does not fit in the tag byte.
    EXPECT_THROW(adapters.registerAdapter(std::make_unique<Other>(9)), StoreError);
    EXPECT_THROW(adapters.registerAdapter(std::make_unique<Other>(224)), StoreError);
    // The highest usable id: 223 plus 32 is 255, the tag ff below. It also shows that the two
    // refused attempts did not leave the type marked as taken.
    adapters.registerAdapter(std::make_unique<Other>(223));
    EXPECT_EQ(encode(StoreValue::record(7)).toHex(), QByteArray("ff07"));
}

} // namespace
