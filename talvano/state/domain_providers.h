#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "pbxrest/vats_api/domain_settings.h"
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/domain.h"
#include "talvano/state/authorization_data_provider.h"

#include <QCoroTask>

#include <optional>

namespace talvano {

// The signed-in domain; Domain::signedOut() without a session.
inline const platform::Provider<Domain> domainProvider{
    "domainProvider", [](platform::Ref& ref) {
        const auto session = ref.watch(authorizationDataProvider);
        if (!session) {
            return Domain::signedOut();
        }
        return Domain{session->domainName, session->domainAccountId, session->domainId};
    }};

QCoro::Task<std::optional<pbxrest::DomainSettings>> loadDomainSettings(platform::Ref& ref);

// None while signed out; else the PBX's domain settings (fetched 2 s after sign-in).
// A token refresh does not fetch them again: it does not announce a new session.
inline const platform::FutureProvider<std::optional<pbxrest::DomainSettings>> domainSettingsProvider{
    "domainSettingsProvider", loadDomainSettings};

using DomainSettingsValue = platform::AsyncValue<std::optional<pbxrest::DomainSettings>>;

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::Domain);
PLATFORM_STATE_EXTERN(talvano::DomainSettingsValue);
PLATFORM_FUTURE_KIND_EXTERN(std::optional<pbxrest::DomainSettings>);
