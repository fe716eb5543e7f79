/*
 * Exercises the life cycle of DesignStorage: reading it empty throws, setDesign fills it, and
 * further setDesign calls keep the same objects. Callers may therefore hold references from
 * colors() and textStyles() across theme builds. Storages share no installed state, so one that
 * was never set up still throws after another has been filled.
 */
#include "talvano/styles/design_storage.h"
#include "talvano/styles/korvel_colors.h"
#include "talvano/styles/korvel_text_styles.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace talvano {
namespace {

TEST(DesignStorageTest, ReadingBeforeSetDesignIsAnError) {
    const DesignStorage storage;
    EXPECT_FALSE(storage.isInstalled());
    EXPECT_THROW((void)storage.colors(), std::logic_error);
    EXPECT_THROW((void)storage.textStyles(), std::logic_error);
    try {
        (void)storage.colors();
    } catch (const std::logic_error& e) {
        // The error text must mention setDesign, so that whoever meets it learns which call has to
        // come first.
        EXPECT_NE(std::string(e.what()).find("setDesign"), std::string::npos);
    }
}

TEST(DesignStorageTest, SetDesignInstallsKorvelSets) {
    DesignStorage storage;
    storage.setDesign();
    ASSERT_TRUE(storage.isInstalled());
    // A dynamic_cast on pointers gives null for a wrong type, where the reference form would
    // throw.
    EXPECT_NE(dynamic_cast<const KorvelColors*>(&storage.colors()), nullptr);
    EXPECT_NE(dynamic_cast<const KorvelTextStyles*>(&storage.textStyles()), nullptr);
    EXPECT_EQ(storage.colors().design(), Design::korvel);
    EXPECT_EQ(storage.colors().primary().rgba(), 0xFF0068B4u);
    EXPECT_EQ(storage.textStyles().title().family, "Inter");
}

TEST(DesignStorageTest, EveryThemeBuildKeepsHeldSetsValid) {
    DesignStorage storage;
    storage.setDesign();
    const BaseColors& held = storage.colors();
    const BaseTextStyles& heldStyles = storage.textStyles();
    storage.setDesign();
    storage.setDesign();
    // Comparing addresses, not values, proves the sets were not replaced; a rebuilt equal set
    // would leave held dangling.
    EXPECT_EQ(&storage.colors(), &held);
    EXPECT_EQ(&storage.textStyles(), &heldStyles);
    EXPECT_EQ(held.alert().rgba(), 0xFFF86167u);
}

TEST(DesignStorageTest, WindowsHaveTheirOwnStorage) {
    DesignStorage first;
    const DesignStorage second;
    first.setDesign();
    EXPECT_TRUE(first.isInstalled());
    EXPECT_FALSE(second.isInstalled());
    EXPECT_THROW((void)second.colors(), std::logic_error);
}

} // namespace
} // namespace talvano
