/*
 * Tests that the icon sets become available through setDesign(), that each handle leads to a
 * picture that can be drawn, and that the resource folders hold exactly the listed files. Two
 * tables drive most of it: setCases() describes the sets one by one, and allHandleCases() gives
 * each handle with its folder and expected path. The tests loop over them and compare one against
 * the other, so a new icon or set has to be entered there to be covered. setDesign() has to run on
 * a storage before a set is read from it; otherwise reading throws std::logic_error.
 */
#include "talvano/icons/icon_storage.h"

#include "handle_cases.h"
#include "talvano/icons/asset_resources.h"
#include "talvano/icons/fixed_assets.h"
#include "talvano/icons/logos_korvel.h"
#include "talvano/icons/notification_korvel.h"
#include "talvano/icons/x16x16_korvel.h"
#include "talvano/icons/x24x24_korvel.h"
#include "talvano/icons/x64x64_korvel.h"
#include "talvano/icons/x8x8_korvel.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace talvano {
namespace {

using designtest::allHandleCases;

// The sets have unrelated types, so each row hides its own behind functions that take the storage.
// One loop can then treat them alike, and nothing is read from the storage until a function is
// called.
struct SetCase {
    const char* field;
    std::string_view folder;
    std::function<const void*(const IconStorage&)> korvelSet; // null when the installed set is not korvel
    std::function<Design(const IconStorage&)> design;
    std::function<std::vector<SvgGenImage>(const IconStorage&)> values;
};

template <typename Korvel, typename Get>
SetCase setCase(const char* field, std::string_view folder, Get get) {
    // The getter has to return a reference: dynamic_cast looks at the installed object itself and
    // gives null if that is another class. Therefore the lambdas in setCases() spell out their
    // return type; without it they would return a copy.
    return {field, folder,
            [get](const IconStorage& s) -> const void* { return dynamic_cast<const Korvel*>(&get(s)); },
            [get](const IconStorage& s) { return get(s).design(); },
            [get](const IconStorage& s) { return get(s).values(); }};
}

// The first text is also searched for in the error message of an unset storage, so it has to match
// the accessor's name.
std::vector<SetCase> setCases() {
    return {
        setCase<icons::logos_korvel>(
            "appLogos", icons::logos::folder,
            [](const IconStorage& s) -> const icons::logos& { return s.appLogos(); }),
        setCase<icons::notification_korvel>(
            "appNotification", icons::notification::folder,
            [](const IconStorage& s) -> const icons::notification& { return s.appNotification(); }),
        setCase<icons::x8x8_korvel>("x8", icons::x8x8::folder,
                                    [](const IconStorage& s) -> const icons::x8x8& { return s.x8(); }),
        setCase<icons::x16x16_korvel>("x16", icons::x16x16::folder,
                                      [](const IconStorage& s) -> const icons::x16x16& { return s.x16(); }),
        setCase<icons::x24x24_korvel>("x24", icons::x24x24::folder,
                                      [](const IconStorage& s) -> const icons::x24x24& { return s.x24(); }),
        setCase<icons::x64x64_korvel>("x64", icons::x64x64::folder,
                                      [](const IconStorage& s) -> const icons::x64x64& { return s.x64(); }),
    };
}

TEST(IconStorageTest, ReadingAnySetBeforeSetDesignIsAnError) {
    const IconStorage storage;
    EXPECT_FALSE(storage.isInstalled());
    for (const auto& c : setCases()) {
        EXPECT_THROW((void)c.design(storage), std::logic_error) << c.field;
        try {
            (void)c.design(storage);
        } catch (const std::logic_error& e) {
            // The message must name the field that was read, so the missing setDesign() call can
            // be traced to its reader.
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

TEST(IconStorageTest, SetDesignInstallsTheKorvelSetOfEveryField) {
    IconStorage storage;
    storage.setDesign();
    ASSERT_TRUE(storage.isInstalled());
    for (const auto& c : setCases()) {
        EXPECT_NE(c.korvelSet(storage), nullptr) << c.field;
        EXPECT_EQ(c.design(storage), Design::korvel) << c.field;
        // For x16 this gives "assets/korvel/x16x16/"; the closing slash keeps a folder whose name
        // merely begins the same from passing.
        const std::string prefix = "assets/korvel/" + std::string(c.folder) + "/";
        for (const SvgGenImage& image : c.values(storage)) {
            EXPECT_TRUE(image.rawPath().starts_with(prefix)) << c.field << ": " << image.rawPath();
        }
    }
}

TEST(IconStorageTest, EveryThemeBuildKeepsHeldSetsValid) {
    IconStorage storage;
    storage.setDesign();
    // A widget may hold such a reference across theme builds, so a second setDesign() must leave
    // the set at the same address.
    const icons::x16x16& held = storage.x16();
    storage.setDesign();
    EXPECT_EQ(&storage.x16(), &held);
    EXPECT_EQ(held.sort().rawPath(), "assets/korvel/x16x16/sort.svg");

    // Being installed is a state of each storage object: setting up the first one doesn't help
    // another.
    const IconStorage otherWindow;
    EXPECT_THROW((void)otherWindow.x16(), std::logic_error);
}

TEST(IconStorageTest, EveryHandleNamesItsFileWhichExistsAndDraws) {
    IconStorage storage;
    storage.setDesign();
    const auto cases = allHandleCases();
    for (const auto& c : cases) {
        const SvgGenImage image = c.get(storage);
        SCOPED_TRACE(std::string(c.expectedPath));
        EXPECT_EQ(image.rawPath(), c.expectedPath);
        EXPECT_EQ(image.resourcePath(), QStringLiteral(":/") + image.path());
        // A missing file ends the test here, since the size and pixel checks after it would say
        // nothing more.
        ASSERT_TRUE(image.exists());
        EXPECT_FALSE(image.defaultSize().isEmpty());
        const QPixmap drawn = image.pixmap();
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn.size(), image.defaultSize());
        const QImage pixels = drawn.toImage().convertToFormat(QImage::Format_ARGB32);
        // A picture can load in the right size and still be blank, so at least one pixel has to be
        // more than half opaque.
        int opaque = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                opaque += qAlpha(pixels.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        EXPECT_GT(opaque, 0);
    }
}

TEST(IconStorageTest, SetsListEveryMemberAndResourcesHoldNoOtherFiles) {
    IconStorage storage;
    storage.setDesign();
    // The expected paths are grouped by folder, because each set is compared with its own folder
    // only.
    std::map<std::string_view, std::set<std::string_view>> expected;
    for (const auto& c : allHandleCases()) {
        expected[c.folder].insert(c.expectedPath);
    }
    for (const auto& c : setCases()) {
        std::set<std::string_view> listed;
        for (const SvgGenImage& image : c.values(storage)) {
            listed.insert(image.rawPath());
        }
        // A folder without any handle case gives an empty set here, so a set that lists pictures
        // nobody checks fails.
        EXPECT_EQ(listed, expected[c.folder]) << c.field;

        const QString folder =
            QStringLiteral(":/assets/korvel/") + QString::fromLatin1(c.folder.data(), c.folder.size());
        const QStringList files = QDir(folder).entryList(QDir::Files);
        // The count is enough to find leftover files, because the handle test already shows that
        // each expected path exists.
        EXPECT_EQ(static_cast<std::size_t>(files.size()), expected[c.folder].size()) << c.field;
    }
}

TEST(IconStorageTest, SizeOfEachFolderMatchesItsName) {
    IconStorage storage;
    storage.setDesign();
    // The folders logos and notification don't carry a size in their names, so theirs are given
    // here. at() throws for an unknown folder, so a new one fails the test until its size is
    // added.
    const std::map<std::string_view, QSize> sizes{{"x8x8", {8, 8}},     {"x16x16", {16, 16}},
                                                  {"x24x24", {24, 24}}, {"x64x64", {64, 64}},
                                                  {"logos", {120, 32}}, {"notification", {64, 64}}};
    for (const auto& c : allHandleCases()) {
        EXPECT_EQ(c.get(storage).defaultSize(), sizes.at(c.folder)) << c.expectedPath;
    }
}

TEST(FixedAssetsTest, TrayNotificationAndKeypadPicturesLoad) {
    // The pictures below are opened directly by path, without an IconStorage, so the resources are
    // made available first.
    ensureAssetResources();
    for (const std::string_view path :
         {fixed_assets::trayIconPng, fixed_assets::trayIconIco, fixed_assets::notificationIconPng}) {
        const QImage image(assetResourcePath(path));
        EXPECT_FALSE(image.isNull()) << path;
        EXPECT_GE(image.width(), 16) << path;
    }
    EXPECT_EQ(fixed_assets::trayIcon, fixed_assets::trayIconPng);
    EXPECT_EQ(fixed_assets::keyboardOff.rawPath(), "assets/korvel/x48x48/keyboard_off.svg");
    EXPECT_EQ(fixed_assets::keyboardOff.defaultSize(), QSize(48, 48));
    EXPECT_FALSE(fixed_assets::keyboardOff.pixmap().isNull());
    IconStorage storage;
    storage.setDesign();
    // The set and the fixed asset must name the same picture, so changing one alone fails here.
    EXPECT_EQ(storage.appNotification().message(), fixed_assets::notificationMessage);
}

} // namespace
} // namespace talvano
