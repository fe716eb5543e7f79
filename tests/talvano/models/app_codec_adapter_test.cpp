/*
 * Pins the stored byte format of codecs and designs, and the rule that derives a codec's name from
 * its identifier. Small helpers build the expected bytes by hand, and the tests compare them with
 * what the store encodes or feed them to its decoder. Since the bytes are spelled out
 * independently, a change to the format fails here even if writing and reading still agree with
 * each other. Other tests write through a box and reopen the store before reading back.
 */
#include "talvano/state/talvano_state_fixture.h"

#include "platform/store/binary_reader.h"
#include "platform/store/store_error.h"
#include "talvano/models/app_codec.h"
#include "talvano/models/design_adapter.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using talvano::AppCodec;

// Builds a stored text: the type byte 4, the length as four bytes with the lowest first, then the
// text. The length counts UTF-8 bytes, not characters. "d" gives 04 01 00 00 00 64.
QByteArray textValue(const QByteArray& utf8) {
    QByteArray bytes(1, '\x04');
    char count[4];
    qToLittleEndian<quint32>(static_cast<quint32>(utf8.size()), count);
    return bytes + QByteArray(count, 4) + utf8;
}

// Integers are stored as eight-byte floating point numbers, lowest byte first, after the type byte
// 1. So 7 gives 01 00 00 00 00 00 00 1C 40.
QByteArray integerValue(double value) {
    char bytes[8];
    qToLittleEndian<double>(value, bytes);
    return QByteArray(1, '\x01') + QByteArray(bytes, 8);
}

// A field is its index in one byte followed by the value with its own type byte.
QByteArray field(char index, const QByteArray& value) {
    return QByteArray(1, index) + value;
}

struct CodecStoreTest : ::testing::Test {
    talvanotest::StateFixture fx;
};

TEST_F(CodecStoreTest, WritesTheFourIndexedFields) {
    const AppCodec codec{"opus/48000/2", "d", 7, 0};
    // The record opens with its own type byte and the number of fields, here 4; the indexes then
    // run from 0 to 3.
    const QByteArray expected = QByteArray(1, '\x21') + QByteArray(1, '\x04') +
                                field(0, textValue("opus/48000/2")) + field(1, textValue("d")) +
                                field(2, integerValue(7)) + field(3, integerValue(0));
    EXPECT_EQ(fx.store->encode(platform::StoreValue::record(codec)), expected);
    EXPECT_EQ(fx.store->decode(expected).toRecord<AppCodec>(), codec);
}

TEST_F(CodecStoreTest, ReadingSkipsUnknownIndexesAndFailsOnMissingOrShortOnes) {
    const QByteArray head(1, '\x21');
    // Five fields out of order, with the unknown index 9 among them. The reader has to go by
    // index, and has to read past the unknown value to find the next field.
    const QByteArray withExtra = head + QByteArray(1, '\x05') + field(3, integerValue(2)) +
                                 field(9, textValue("x")) + field(0, textValue("PCMA/8000")) +
                                 field(2, integerValue(0)) + field(1, textValue(""));
    EXPECT_EQ(fx.store->decode(withExtra).toRecord<AppCodec>(), (AppCodec{"PCMA/8000", "", 0, 2}));

    // The count of 3 matches the fields present, so only the absence of index 2 can cause the
    // failure.
    const QByteArray missingPrio = head + QByteArray(1, '\x03') + field(0, textValue("a")) +
                                   field(1, textValue("")) + field(3, integerValue(0));
    EXPECT_THROW(fx.store->decode(missingPrio), platform::StoreError);

    // All four fields are there, but the identifier at index 0 is a number instead of a text.
    const QByteArray wrongKind = head + QByteArray(1, '\x04') + field(0, integerValue(1)) +
                                 field(1, textValue("")) + field(2, integerValue(0)) +
                                 field(3, integerValue(0));
    EXPECT_THROW(fx.store->decode(wrongKind), platform::StoreError);

    const QByteArray full = fx.store->encode(platform::StoreValue::record(AppCodec{"G722/16000", "", 5, 2}));
    try {
        // Cutting three bytes leaves the last eight-byte number incomplete, so the data ends
        // inside a value and not between two fields.
        fx.store->decode(full.left(full.size() - 3));
        // Without this the test would pass when nothing is thrown, as the only other check sits in
        // the handler.
        ADD_FAILURE() << "a short record was read";
    } catch (const platform::StoreError& error) {
        EXPECT_EQ(error.message(), platform::BinaryReader::notEnoughBytes);
    }
}

TEST_F(CodecStoreTest, RecordsSurviveReopeningTheStore) {
    const std::vector<AppCodec> codecs = {{"opus/48000/2", "48 kHz", 7, 0}, {"PCMA/8000", "", 0, 1}};
    for (const auto& codec : codecs) {
        fx.codecsBox->put(codec.id, platform::StoreValue::record(codec));
    }
    // Reopening takes a container by reference, and this test has none, so an empty pointer is
    // passed.
    std::unique_ptr<platform::ProviderContainer> none;
    fx.reopenStore(none);
    for (const auto& codec : codecs) {
        const AppCodec* read = fx.codecsBox->get(codec.id).as<AppCodec>();
        ASSERT_NE(read, nullptr) << codec.id.toStdString();
        EXPECT_EQ(*read, codec);
    }
}

TEST_F(CodecStoreTest, DesignIsOneByteAndAnyNonZeroByteIsKorvel) {
    using talvano::Design;
    // The length is given because the second byte is zero; without it the array would end before
    // that byte.
    EXPECT_EQ(fx.store->encode(platform::StoreValue::record(Design::velmor)), QByteArray("\x22\x00", 2));
    EXPECT_EQ(fx.store->encode(platform::StoreValue::record(Design::korvel)), QByteArray("\x22\x01", 2));
    struct Case {
        char byte;
        Design design;
    };
    for (const Case c : {Case{0, Design::velmor}, Case{1, Design::korvel}, Case{2, Design::korvel},
                         Case{'\xff', Design::korvel}}) {
        EXPECT_EQ(fx.store->decode(QByteArray(1, '\x22') + QByteArray(1, c.byte)).toRecord<Design>(),
                  c.design)
            << int(static_cast<unsigned char>(c.byte));
    }

    fx.settingsBox->put("design", platform::StoreValue::record(Design::velmor));
    std::unique_ptr<platform::ProviderContainer> none;
    fx.reopenStore(none);
    EXPECT_EQ(fx.settingsBox->get("design").toRecord<Design>(), Design::velmor);
}

TEST(CodecNameTest, NameIsTheIdentifierUpToItsFirstSlashInUpperCase) {
    struct Case {
        const char* id;
        const char* name;
    };
    // A name without a slash is used whole, and one that starts with a slash gives an empty name.
    for (const Case c : {Case{"opus/48000/2", "OPUS"}, Case{"pcma/8000", "PCMA"}, Case{"g722", "G722"},
                         Case{"/8000", ""}, Case{"", ""}, Case{"speex/16000/1", "SPEEX"}}) {
        EXPECT_EQ(talvano::getCodecName(QString::fromUtf8(c.id)), QString::fromUtf8(c.name)) << c.id;
    }
}

} // namespace
