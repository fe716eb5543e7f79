/*
 * Pins the numeric values of Design and its conversions to a name, to prefixed text and to a
 * stored byte. A design written as a byte reads back as the same design, while reading accepts
 * more bytes than writing produces.
 */
#include "talvano/styles/design.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace talvano {
namespace {

TEST(DesignTest, OrderAndTextForms) {
    EXPECT_EQ(static_cast<int>(Design::velmor), 0);
    EXPECT_EQ(static_cast<int>(Design::korvel), 1);
    EXPECT_EQ(designName(Design::velmor), "velmor");
    EXPECT_EQ(designName(Design::korvel), "korvel");
    EXPECT_EQ(toString(Design::velmor), "Design.velmor");
    EXPECT_EQ(toString(Design::korvel), "Design.korvel");
    EXPECT_EQ(designFromString("Design.korvel"), Design::korvel);
    EXPECT_EQ(designFromString("Design.velmor"), Design::velmor);
    // The bare name is refused: parsing needs the "Design." prefix that toString writes, so
    // designName output cannot be read back.
    EXPECT_EQ(designFromString("korvel"), std::nullopt);
    EXPECT_EQ(designFromString(""), std::nullopt);
}

TEST(DesignTest, StoredByteWritesZeroOnlyForVelmor) {
    EXPECT_EQ(designToStoredByte(Design::velmor), 0);
    EXPECT_EQ(designToStoredByte(Design::korvel), 1);
}

TEST(DesignTest, StoredByteReadsAnyNonZeroAsKorvel) {
    const struct {
        std::uint8_t byte;
        Design expected;
    } cases[] = {
        {0, Design::velmor},   {1, Design::korvel},   {2, Design::korvel},
        {127, Design::korvel}, {255, Design::korvel},
    };
    for (const auto& c : cases) {
        // A uint8_t would be streamed as a character, hence the cast to int.
        EXPECT_EQ(designFromStoredByte(c.byte), c.expected) << "byte " << int(c.byte);
    }
    // The round trip holds only in this direction: byte 2 reads as korvel, which is written back
    // as 1.
    for (const Design d : {Design::velmor, Design::korvel}) {
        EXPECT_EQ(designFromStoredByte(designToStoredByte(d)), d);
    }
}

} // namespace
} // namespace talvano
