/*
 * Checks which picture getContactIconInternal picks for a contact type from the installed icon
 * set. Several types share one picture, and a missing type gives no icon, unlike
 * ContactType::unknown, which has a picture of its own.
 */
#include "talvano/icons/icon_storage.h"
#include "talvano/utils/contact_icon.h"

#include <gtest/gtest.h>

namespace {

TEST(ContactIcon, OnePictureOfTheActiveSetPerContactKind) {
    talvano::IconStorage icons;
    // This comes before x16(), which then supplies the korvel pictures.
    icons.setDesign();
    using talvano::ContactType;
    const std::vector<std::pair<std::optional<ContactType>, const char*>> cases = {
        {ContactType::domain, "assets/korvel/x16x16/main_menu_address_book.svg"},
        {ContactType::personal, "assets/korvel/x16x16/main_menu_address_book.svg"},
        {ContactType::domainUsers, "assets/korvel/x16x16/main_menu_user.svg"},
        {ContactType::unknown, "assets/korvel/x16x16/message_question.svg"},
        {ContactType::group, "assets/korvel/x16x16/user_group.svg"},
        {ContactType::fav, "assets/korvel/x16x16/user_group.svg"},
        {ContactType::online, "assets/korvel/x16x16/user_group.svg"},
        {std::nullopt, nullptr},
    };
    for (const auto& [type, path] : cases) {
        const auto icon = talvano::getContactIconInternal(type, icons.x16());
        const std::string name = type ? talvano::contactTypeText(*type).toStdString() : std::string("none");
        if (!path) {
            EXPECT_FALSE(icon.has_value()) << name;
            continue;
        }
        // ASSERT ends the test here, because the next check dereferences the optional.
        ASSERT_TRUE(icon.has_value()) << name;
        EXPECT_EQ(icon->path(), path) << name;
    }
}

} // namespace
