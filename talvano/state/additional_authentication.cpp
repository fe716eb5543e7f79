/*
 * Turns a 401 answer into one token refresh and hands back the same request for resending. An
 * empty result means that the 401 stands.
 */
#include "talvano/state/additional_authentication.h"

#include "talvano/exceptions/token_request_exception.h"
#include "talvano/state/api.h"

namespace talvano {

QCoro::Task<std::optional<platform::RestRequest>>
AdditionalAuthentication::authenticate(platform::RestRequest request, platform::RestResponse response) {
    if (response.status != 401) {
        co_return std::nullopt;
    }
    // Taken before the wait, because the Api may be destroyed while the refresh runs. After it the
    // flag is tested first, and `_api` is not touched again.
    const auto alive = _api.aliveFlag();
    if (!_api.refreshesTokens()) {
        // Refreshing here would rotate the main window's refresh token under it.
        _api.logger().info(QStringLiteral("vatsapi 401 returned, the token is refreshed by the main window"));
        throw TokenRequestException();
    }
    _api.logger().info(QStringLiteral("vatsapi 401 returned, trying to refresh token"));
    auto refreshing = _api.tokenRefreshInit();
    const bool refreshed = co_await std::move(refreshing);
    if (!*alive || !refreshed) {
        co_return std::nullopt;
    }
    co_return request;
}

} // namespace talvano
