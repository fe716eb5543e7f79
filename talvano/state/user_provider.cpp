/*
 * Loads the signed-in user's PBX settings, or yields an empty result without any request when
 * there is no session.
 */
#include "talvano/state/user_provider.h"

#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"

namespace talvano {

namespace {

// Holding the pointer by value keeps the Api alive until the coroutine ends.
QCoro::Task<std::optional<pbxrest::User>> fetchUserSettings(std::shared_ptr<Api> api) {
    co_return co_await api->userSettings();
}

} // namespace

QCoro::Task<std::optional<pbxrest::User>> loadUserSettings(platform::Ref& ref) {
    if (!ref.watch(authorizationDataProvider)) {
        return []() -> QCoro::Task<std::optional<pbxrest::User>> { co_return std::nullopt; }();
    }
    return fetchUserSettings(ref.read(apiProvider));
}

} // namespace talvano
