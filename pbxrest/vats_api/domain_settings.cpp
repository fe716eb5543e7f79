/*
 * Defines the domain records' JSON and hash functions by macro; Widget and DomainSettings compare
 * through recordEquals, because a plain memberwise comparison would not follow their field tables.
 */
#include "pbxrest/vats_api/domain_settings.h"

#include "pbxrest/vats_api/record_functions.h"

namespace pbxrest {

PBXREST_RECORD_FUNCTIONS(Widget)

bool Widget::operator==(const Widget& other) const {
    return platform::recordEquals(*this, other);
}
PBXREST_RECORD_FUNCTIONS(DomainSettings_Counters)
PBXREST_RECORD_FUNCTIONS(DomainsPool)
PBXREST_RECORD_FUNCTIONS(DomainFeature)
PBXREST_RECORD_FUNCTIONS(DomainSettings)
PBXREST_VALUE_MEMBERS(DomainSettings)

bool DomainSettings::operator==(const DomainSettings& other) const {
    return platform::recordEquals(*this, other);
}

} // namespace pbxrest
