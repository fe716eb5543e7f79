/*
 * Wraps one REST client to send the token request and decode its answer. The factory builds the
 * object, then sets up its client with interceptors, time-out and timers before handing it over,
 * so a caller gets it ready for use. The decoder registry is held by reference and must outlive
 * this object.
 */
#include "talvano/state/zendra_api.h"

namespace talvano {

ZendraApi::ZendraApi(platform::Logger& log, std::optional<QSslCertificate> extraCa,
                     platform::RestDecoders& decoders)
    : _client(log, std::move(extraCa)), _decoders(decoders) {}

std::unique_ptr<ZendraApi> ZendraApi::create(platform::Logger& log, platform::TimerFactory* timers,
                                             std::optional<QSslCertificate> extraCa,
                                             platform::RestDecoders& decoders,
                                             std::vector<platform::RequestInterceptor> requestInterceptors,
                                             std::vector<platform::ResponseInterceptor> responseInterceptors,
                                             std::optional<int> timeoutSeconds) {
    auto api = std::make_unique<ZendraApi>(log, std::move(extraCa), decoders);
    api->_client.addInterceptors(std::move(requestInterceptors), std::move(responseInterceptors));
    // With no time-out given, the client is set to 0 seconds.
    api->_client.setTimeout(std::chrono::seconds(timeoutSeconds.value_or(0)));
    api->_client.setTimerFactory(timers);
    return api;
}

QCoro::Task<std::optional<pbxrest::SuccessfulAuthResponse>> ZendraApi::auth(pbxrest::AuthRequest body) {
    // Registered before the request goes out, so the decoder is in place when decodeBody looks up
    // this type below.
    _decoders.registerDecoder<pbxrest::SuccessfulAuthResponse>(
        [](const platform::Json& json) { return pbxrest::SuccessfulAuthResponse::fromJsonFactory(json); });
    platform::RestRequest r;
    r.method = platform::HttpMethod::post;
    r.path = QStringLiteral("/auth/token");
    r.body = platform::RestJsonBody{body.toJson()};
    // The body carries a user name and password, so the request is marked sensitive.
    r.sensitive = true;
    auto sending = _client.send(std::move(r));
    const platform::RestResponse answer = co_await std::move(sending);
    co_return _decoders.decodeBody<pbxrest::SuccessfulAuthResponse>(answer);
}

} // namespace talvano
