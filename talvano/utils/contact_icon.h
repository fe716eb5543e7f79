#pragma once

#include "talvano/icons/svg_gen_image.h"
#include "talvano/icons/x16x16.h"
#include "talvano/models/contact_type.h"

#include <optional>

namespace talvano {

// The picture of a contact's kind in the active 16x16 set; none without a kind. Every
// screen that shows a contact's kind takes it from here.
std::optional<SvgGenImage> getContactIconInternal(std::optional<ContactType> type,
                                                  const icons::x16x16& icons);

} // namespace talvano
