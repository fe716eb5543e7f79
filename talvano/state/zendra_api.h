#pragma once

#include "pbxrest/zendra_api/zendra_models.h"
#include "platform/log/logger.h"
#include "platform/rest/rest_client.h"
#include "platform/rest/rest_decoders.h"

#include <QCoroTask>
#include <QSslCertificate>

#include <memory>
#include <optional>
#include <vector>

namespace talvano {

// The authentication-service client: its one token request. No 401 handler.
class ZendraApi {
public:
    ZendraApi(platform::Logger& log, std::optional<QSslCertificate> extraCa,
              platform::RestDecoders& decoders);

    // `timers` runs the request time-out (the instance's factory).
    static std::unique_ptr<ZendraApi> create(platform::Logger& log, platform::TimerFactory* timers,
                                             std::optional<QSslCertificate> extraCa,
                                             platform::RestDecoders& decoders,
                                             std::vector<platform::RequestInterceptor> requestInterceptors,
                                             std::vector<platform::ResponseInterceptor> responseInterceptors,
                                             std::optional<int> timeoutSeconds);

    platform::RestClient& client() { return _client; }

    // POST "/auth/token" with the JSON body (all seven keys).
    QCoro::Task<std::optional<pbxrest::SuccessfulAuthResponse>> auth(pbxrest::AuthRequest body);

private:
    platform::RestClient _client;
    platform::RestDecoders& _decoders;
};

} // namespace talvano
