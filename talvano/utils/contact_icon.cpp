/*
 * Chooses a contact type's picture from the icon set the caller passes in; several types share one
 * picture.
 */
#include "talvano/utils/contact_icon.h"

namespace talvano {

std::optional<SvgGenImage> getContactIconInternal(std::optional<ContactType> type,
                                                  const icons::x16x16& icons) {
    if (!type) {
        return std::nullopt;
    }
    switch (*type) {
    case ContactType::domain:
    case ContactType::personal:
        return icons.mainMenuAddressBook();
    case ContactType::domainUsers:
        return icons.mainMenuUser();
    case ContactType::unknown:
        return icons.messageQuestion();
    case ContactType::group:
    case ContactType::fav:
    case ContactType::online:
        return icons.userGroup();
    }
    // Reached when no case matches, so such a value gives no icon, just like a missing type.
    return std::nullopt;
}

} // namespace talvano
