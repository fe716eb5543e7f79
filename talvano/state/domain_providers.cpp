/*
 * Loads the domain settings for the current session. Watching the session makes the load run again
 * when one is announced or ends; signed out, it yields none without asking the PBX.
 */
#include "talvano/state/domain_providers.h"

#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"

namespace talvano {

namespace {

// Takes the pointer by value so that the Api lives until the request has finished.
QCoro::Task<std::optional<pbxrest::DomainSettings>> fetchDomainSettings(std::shared_ptr<Api> api) {
    auto loading = api->domainSettings();
    co_return co_await std::move(loading);
}

QCoro::Task<std::optional<pbxrest::DomainSettings>> none() {
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<pbxrest::DomainSettings>> loadDomainSettings(platform::Ref& ref) {
    if (!ref.watch(authorizationDataProvider)) {
        return none();
    }
    return fetchDomainSettings(ref.read(apiProvider));
}

} // namespace talvano
