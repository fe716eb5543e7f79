/*
 * Defines the contact records' declared functions by macro; AddressBook alone spells out its
 * comparison, through recordEquals, since it holds a raw JSON value.
 */
#include "pbxrest/vats_api/contact_book.h"

#include "pbxrest/vats_api/record_functions.h"

namespace pbxrest {

PBXREST_RECORD_FUNCTIONS(ContactUser_NumbersList_Item)
PBXREST_RECORD_FUNCTIONS(ContactUser)
PBXREST_RECORD_FUNCTIONS(ContactUsersGroup)
PBXREST_RECORD_FUNCTIONS(AddressNumber)
PBXREST_RECORD_FUNCTIONS(AddressBook)

bool AddressBook::operator==(const AddressBook& other) const {
    return platform::recordEquals(*this, other);
}
PBXREST_RECORD_FUNCTIONS(AddressGroup)

} // namespace pbxrest
