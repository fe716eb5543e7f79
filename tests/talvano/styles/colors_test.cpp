/*
 * Checks the colour getters against a table of expected values for both designs. The getters
 * belong to BaseColors and choose by the virtual design(), so KorvelColors and a local subclass
 * that overrides nothing else reach the two columns of the table. The second test checks that
 * choice directly through pick and of, and through rgbaFor, which takes the design as an argument.
 */
#include "talvano/styles/korvel_colors.h"

#include <gtest/gtest.h>

#include <functional>

namespace talvano {
namespace {

// Nothing installs velmor; views still pair their colours with it.
class VelmorColors final : public BaseColors {
public:
    Design design() const override { return Design::velmor; }
};

TEST(ColorsTest, BothDesignsOfEveryPaletteColour) {
    const struct {
        const char* name;
        // Holding a pointer to a const member function as a callable on BaseColors lets one loop
        // run a getter on either design.
        std::function<QColor(const BaseColors&)> get;
        QRgb korvel;
        QRgb velmor;
    } cases[] = {
        {"primary", &BaseColors::primary, 0xFF0068B4, 0xFF527EDB},
        {"alert", &BaseColors::alert, 0xFFF86167, 0xFFCD3C14},
        {"grey", &BaseColors::grey, 0xFFAAAAAA, 0xFF999999},
        {"positive", &BaseColors::positive, 0xFF69E0A0, 0xFF32C832},
        {"text", &BaseColors::text, 0xFF181818, 0xFF000000},
        {"border", &BaseColors::border, 0xFFE6E6E6, 0xFFDDDDDD},
        {"warning", &BaseColors::warning, 0xFFFFA556, 0xFFFF7900},
        {"lightBackground", &BaseColors::lightBackground, 0xFFF8F8F8, 0xFFEEEEEE},
        {"selection", &BaseColors::selection, 0xFF33A6F3, 0xFF33A6F3},
    };
    const KorvelColors korvel;
    const VelmorColors velmor;
    for (const auto& c : cases) {
        EXPECT_EQ(c.get(korvel).rgba(), c.korvel) << c.name;
        EXPECT_EQ(c.get(velmor).rgba(), c.velmor) << c.name;
        EXPECT_EQ(c.get(korvel).alpha(), 255) << c.name;
    }
}

TEST(ColorsTest, ViewPairsPickTheInstalledDesign) {
    const KorvelColors korvel;
    const VelmorColors velmor;
    EXPECT_EQ(korvel.design(), Design::korvel);
    // The korvel colour is the first argument and the velmor colour the second; swapping them
    // would compile and give the other design's colour.
    EXPECT_EQ(korvel.pick(0xFF112233, 0xFF445566).rgba(), 0xFF112233u);
    EXPECT_EQ(velmor.pick(0xFF112233, 0xFF445566).rgba(), 0xFF445566u);
    EXPECT_EQ(korvel.of(palette::alert), QColor::fromRgba(0xFFF86167));
    EXPECT_EQ(palette::alert.rgbaFor(Design::velmor), 0xFFCD3C14u);
}

} // namespace
} // namespace talvano
