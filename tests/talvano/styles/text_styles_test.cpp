/*
 * Compares the text styles of both designs with a shared table, then checks how a TextStyle
 * becomes a QFont and a text colour. A local subclass that overrides only design() gives the
 * velmor column. The installed fonts depend on the machine, so the family tests compare with what
 * QFontDatabase reports.
 */
#include "talvano/styles/korvel_text_styles.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <functional>

namespace talvano {
namespace {

class VelmorTextStyles final : public BaseTextStyles {
public:
    Design design() const override { return Design::velmor; }
};

struct StyleCase {
    const char* name;
    std::function<const TextStyle&(const BaseTextStyles&)> get;
    TextStyle korvel;
    TextStyle velmor;
};

// Built on the first call and shared by the table test and the font test; the static keeps the
// returned reference valid.
const std::vector<StyleCase>& styleCases() {
    // Each TextStyle lists family, size, weight, letter spacing and an optional colour; nullopt
    // means the style sets no colour of its own.
    static const std::vector<StyleCase> cases{
        {"title",
         &BaseTextStyles::title,
         {"Inter", 14.0, 600, 0.26, std::nullopt},
         {"HelveticaNeueCyr", 14.0, 500, 0.56, 0xFF000000}},
        {"subtitle",
         &BaseTextStyles::subtitle,
         {"Inter", 11.0, 500, 0.22, std::nullopt},
         {"HelveticaNeueCyr", 11.0, 800, 0.44, std::nullopt}},
        {"caption",
         &BaseTextStyles::caption,
         {"Inter", 10.0, 500, 0.2, std::nullopt},
         {"HelveticaNeueCyr", 10.0, 400, 0.6, std::nullopt}},
    };
    return cases;
}

TEST(TextStylesTest, BothDesignsOfEveryStyle) {
    const KorvelTextStyles korvel;
    const VelmorTextStyles velmor;
    for (const auto& c : styleCases()) {
        EXPECT_EQ(c.get(korvel), c.korvel) << c.name;
        EXPECT_EQ(c.get(velmor), c.velmor) << c.name;
    }
}

TEST(TextStylesTest, FontCarriesSizeWeightAndSpacing) {
    const KorvelTextStyles korvel;
    for (const auto& c : styleCases()) {
        const QFont font = c.get(korvel).font();
        // The pixel size of a QFont is a whole number, so the floating-point size is rounded
        // before the comparison.
        EXPECT_EQ(font.pixelSize(), qRound(c.korvel.size)) << c.name;
        EXPECT_EQ(font.weight(), c.korvel.weight) << c.name;
        EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing) << c.name;
        // QFont keeps spacing in 1/64 pixel steps.
        EXPECT_NEAR(font.letterSpacing(), c.korvel.letterSpacing, 1.0 / 64) << c.name;
        EXPECT_EQ(font.style(), QFont::StyleNormal) << c.name;
        EXPECT_FALSE(font.underline()) << c.name;
    }
    EXPECT_EQ(korvel.titleFont(), korvel.title().font());
}

TEST(TextStylesTest, FamilyIsInterWhenInstalledElseSystemSans) {
    const QFont font = KorvelTextStyles().title().font();
    // Calling first() on an empty list is not allowed, so this check must stop the test.
    ASSERT_FALSE(font.families().isEmpty());
    // Both branches are valid outcomes; a machine runs just one, depending on whether the font is
    // installed.
    if (QFontDatabase::hasFamily("Inter")) {
        EXPECT_EQ(font.families().first(), "Inter");
        EXPECT_EQ(QFontInfo(font).family(), "Inter");
    } else {
        EXPECT_EQ(font.families().first(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }
}

TEST(TextStylesTest, MissingFamilyFallsBackWithoutFailing) {
    const TextStyle missing{"No Such Family 0x7f", 12.0, 400, 0.0, std::nullopt};
    const QFont font = missing.font();
    ASSERT_FALSE(font.families().isEmpty());
    EXPECT_NE(font.families().first(), "No Such Family 0x7f");
    EXPECT_EQ(font.families().first(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(font.pixelSize(), 12);
}

TEST(TextStylesTest, ColourFallsBackToTheSurroundingText) {
    const QColor inherited(0x12, 0x34, 0x56);
    // The velmor title carries opaque black and ignores the inherited colour; the korvel title has
    // none and returns it unchanged.
    EXPECT_EQ(VelmorTextStyles().title().textColor(inherited), QColor(Qt::black));
    EXPECT_EQ(KorvelTextStyles().title().textColor(inherited), inherited);
}

} // namespace
} // namespace talvano
