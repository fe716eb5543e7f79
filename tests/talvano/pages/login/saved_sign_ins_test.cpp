// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/async/virtual_timer_factory.h"
#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"
#include "platform/store/store.h"
#include "platform/store/store_error.h"
#include "support/test_env.h"
#include "talvano/models/saved_auth_data_adapter.h"
#include "talvano/state/saved_sign_ins.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using talvano::SavedAuthData;
namespace saved = talvano::saved_sign_ins;

// Builds encoded text by hand: a tag byte of 4, a four-byte little-endian count, then the UTF-8
// bytes. For "u" that is 04 01 00 00 00 75. The count is in bytes, not characters, so a two-byte
// letter counts as two.
QByteArray textValue(const QByteArray& utf8) {
    QByteArray bytes(1, '\x04');
    char count[4];
    qToLittleEndian<quint32>(static_cast<quint32>(utf8.size()), count);
    return bytes + QByteArray(count, 4) + utf8;
}

// Within a record, each value follows a byte with its field index, so field(0, textValue("u")) is
// seven bytes long.
QByteArray field(char index, const QByteArray& value) {
    return QByteArray(1, index) + value;
}

// Each test gets a store in a fresh folder, so no record or setting carries over from another
// test. The adapter is registered before a record is encoded or a box opened.
struct SavedSignInsTest : ::testing::Test {
    SavedSignInsTest() {
        store = platform::Store::open(
            testsupport::freshDir(QStringLiteral("store")) + QStringLiteral("/persist"), log);
        store->registerAdapter(std::make_unique<talvano::SavedAuthDataAdapter>());
        settings = &store->openBox(QStringLiteral("settings"));
        authData = &store->openEncryptedBox(QStringLiteral("auth_data"), QByteArray(32, '\x11'));
    }
    // Declared ahead of the store that is opened with it: members are destroyed in reverse order,
    // so the logger outlives the store.
    platform::NullLogger log;
    std::unique_ptr<platform::Store> store;
    platform::Box* settings = nullptr;
    platform::Box* authData = nullptr;
};

TEST_F(SavedSignInsTest, TheRecordKeepsItsSixFieldsAndReadsMissingOnesAsTheirDefaults) {
    SavedAuthData full;
    full.username = QStringLiteral("demo");
    full.domain = QStringLiteral("demo.vats.test");
    full.password = QStringLiteral("pw");
    full.used = 12;
    full.lastUsed = true;
    full.proxy = QStringLiteral("10.0.0.1");
    const QByteArray bytes = store->encode(platform::StoreValue::record(full));
    // The header is compared byte for byte, because a round trip alone would still pass if writer
    // and reader changed together.
    ASSERT_EQ(bytes.left(2), QByteArray("\x23\x06", 2)) << "type id 3, six fields";
    EXPECT_EQ(store->decode(bytes).toRecord<SavedAuthData>(), full);

    // A hand-made record whose count says three: only indexes 0 to 2 are present, so the reader
    // has to fill the remaining three members with defaults.
    const QByteArray three = QByteArray("\x23\x03", 2) + field(0, textValue("u")) + field(1, textValue("d")) +
                             field(2, textValue(""));
    SavedAuthData expected;
    expected.username = QStringLiteral("u");
    expected.domain = QStringLiteral("d");
    EXPECT_EQ(store->decode(three).toRecord<SavedAuthData>(), expected) << "used 0, lastUsed false, no proxy";

    // Without its last three bytes the record still promises six fields, so decoding has to throw
    // rather than return a half-filled record. Reaching the line after decode is itself the
    // failure.
    try {
        (void)store->decode(bytes.left(bytes.size() - 3));
        ADD_FAILURE() << "a short buffer was read";
    } catch (const platform::StoreError& e) {
        EXPECT_STREQ(e.what(), "Not enough bytes available.");
    }
}

TEST_F(SavedSignInsTest, LastCredentialsNameOnlyARecordThatExists) {
    SavedAuthData r;
    r.username = QStringLiteral("a");
    const auto key = authData->add(platform::StoreValue::record(r));
    // Only the integer key of the stored record may be found. An unset value, a key five past the
    // only record, a text of digits and a negative number must give no result, and none of them
    // may throw.
    const struct {
        platform::StoreValue value;
        bool found;
    } cases[] = {
        {platform::StoreValue(), false},
        {platform::StoreValue(static_cast<long long>(*key)), true},
        {platform::StoreValue(static_cast<long long>(*key + 5)), false},
        {platform::StoreValue(QStringLiteral("0")), false},
        {platform::StoreValue(-1), false},
    };
    for (const auto& c : cases) {
        settings->put(saved::lastCredentialsKey, c.value);
        const auto last = saved::lastCredentials(*settings, *authData);
        EXPECT_EQ(last.has_value(), c.found);
        if (last) {
            EXPECT_EQ(last->key, *key);
        }
    }
    // The broker password shares the encrypted box under a text key; it is no sign-in.
    authData->put(QStringLiteral("brokerPassword"), QStringLiteral("secret"));
    // The box now holds two entries, but only the one under the integer key counts.
    EXPECT_EQ(saved::all(*authData).size(), 1u);
}

TEST_F(SavedSignInsTest, AUseCountAtTheStoresLargestIntegerStaysThereAndTheSignInIsRecorded) {
    // WHEN the count cannot grow any more THEN every later sign-in still records its record
    // and its last credentials instead of failing half-way.
    constexpr std::int64_t largest = platform::BinaryWriter::maxExactInteger;
    // Two sign-ins run per case. From largest - 1 the first reaches largest and the second stays
    // there; from largest both stay.
    const struct {
        const char* name;
        std::int64_t used;
        std::int64_t after;
    } cases[] = {
        {"below the largest", largest - 1, largest},
        {"at the largest", largest, largest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same user and domain, so a record left from the first would be
        // matched or counted in the second.
        authData->clear();
        settings->deleteKey(saved::lastCredentialsKey);
        SavedAuthData r;
        r.username = QStringLiteral("demo");
        r.domain = QStringLiteral("demo.vats.test");
        r.used = c.used;
        const auto key = authData->add(platform::StoreValue::record(r));
        ASSERT_TRUE(key);
        for (int signIn = 0; signIn < 2; ++signIn) {
            SavedAuthData recorded;
            ASSERT_NO_THROW(recorded = saved::recordSignIn(*authData, *settings, r.username, r.domain,
                                                           QStringLiteral("pw"), QString(), true));
            // The same key both times shows that the sign-in updated the record found by user and
            // domain instead of adding another.
            EXPECT_EQ(recorded.key, *key);
        }
        const auto stored = saved::all(*authData);
        // This has to be fatal, since the next lines index the first element.
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].used, c.after);
        EXPECT_EQ(stored[0].password, QStringLiteral("pw"));
        const auto last = saved::lastCredentials(*settings, *authData);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->key, *key);
    }
}

} // namespace
