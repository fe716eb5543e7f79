#include "talvano/state/additional_authentication.h"

#include "talvano/state/api.h"

namespace talvano {

QCoro::Task<std::optional<platform::RestRequest>>
AdditionalAuthentication::authenticate(platform::RestRequest request, platform::RestResponse response) {
    if (response.status != 401) {
        co_return std::nullopt;
    }
    const auto alive = _api.aliveFlag();
    _api.logger().info(QStringLiteral("vatsapi 401 returned, trying to refresh token"));
    auto refreshing = _api.tokenRefreshInit();
    const bool refreshed = co_await std::move(refreshing);
    if (!*alive || !refreshed) {
        co_return std::nullopt;
    }
    co_return request;
}

} // namespace talvano
