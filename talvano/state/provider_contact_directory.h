#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "talvano/state/app_state_services.h"

namespace talvano {

// The contact lookups of the app-wide state controller over the caches of its container.
// Until keepCachesFilled has run (and after its container ended) it knows nobody.
class ProviderContactDirectory final : public ContactDirectory {
public:
    void keepCachesFilled(platform::Ref& ref) override;
    CallDetails searchCallDetails(const QString& text, const QString& domainName) const override;
    std::optional<Contact> userContactByName(const QString& login) const override;
    platform::Json contactJsonById(const QString& id) const override;
    platform::Json contactJsonByName(const QString& login) const override;

private:
    platform::Ref* _ref = nullptr;
};

} // namespace talvano
