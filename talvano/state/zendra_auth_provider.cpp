/*
 * Computes the token answer in two stages. The plain function subscribes to the domain settings
 * and notes whether they are still loading; the coroutine then awaits them, checks the session and
 * settings, and sends the request. A build that began while loading is expected to be replaced
 * once the settings arrive, so it must not send a request of its own.
 */
#include "talvano/state/zendra_auth_provider.h"

#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/queued_hop.h"

namespace talvano {

namespace {

QCoro::Task<std::optional<pbxrest::SuccessfulAuthResponse>> tokenAfterSettings(platform::Ref& ref,
                                                                               bool settingsWereLoading) {
    auto loading = ref.future(domainSettingsProvider);
    const std::optional<pbxrest::DomainSettings> settings = co_await std::move(loading);
    if (settingsWereLoading) {
        // The settings' arrival rebuilds this provider; only the new build asks for the token.
        co_await QueuedHop{};
        // The hop lets the queued rebuild run first; a build disposed by it ends here, before
        // reading anything more through ref.
        if (ref.disposed()) {
            co_return std::nullopt;
        }
    }
    // Read, not watched: a session change alone does not rerun this request.
    const auto session = ref.read(authorizationDataProvider);
    if (!session || !session->isOperator || !settings || settings->s112Type != 2 ||
        settings->rabbitUrl.isEmpty() || settings->s112Url.isEmpty()) {
        co_return std::nullopt;
    }
    pbxrest::AuthRequest request;
    request.grantType = QStringLiteral("domain_credentials");
    request.username = session->userName;
    request.password = session->password;
    request.domain = settings->domainName;
    const auto api = ref.read(apiProvider);
    auto sending = api->zendraAuth(request);
    co_return co_await std::move(sending);
}

} // namespace

QCoro::Task<std::optional<pbxrest::SuccessfulAuthResponse>> requestZendraAuth(platform::Ref& ref) {
    const bool loading = ref.watch(domainSettingsProvider).isLoading();
    return tokenAfterSettings(ref, loading);
}

} // namespace talvano
