#pragma once

#include "platform/async/cancel_scope.h"
#include "platform/async/timer_factory.h"
#include "platform/log/logger.h"
#include "platform/rest/rest_interceptors.h"
#include "platform/rest/rest_request.h"
#include "platform/rest/rest_response.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// HTTP(S) client over QNetworkAccessManager for one peer family. Redirects are
// handed to the caller, cookies are never stored or sent by itself, and the
// peer's certificate is always checked (against the system CAs plus the one
// extra CA given here). Lives on the thread that made it.
class RestClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    explicit RestClient(Logger& log, std::optional<QSslCertificate> extraCaCertificate = std::nullopt,
                        QObject* parent = nullptr);
    ~RestClient() override;

    // A request that makes no progress for this long fails with
    // RestError(timeout); zero or less means no limit.
    void setTimeout(std::chrono::milliseconds timeout) { _timeout = timeout; }
    std::chrono::milliseconds timeout() const { return _timeout; }
    // Where the time-out's timer comes from (the instance's factory, virtual in tests);
    // a precise QTimer when none. The factory must outlive the client.
    void setTimerFactory(TimerFactory* timers) { _timers = timers; }

    // Aborts every request in flight and lets go of the timer factory: for an owner whose
    // window state ends while others still hold the client.
    void abortAll();

    void addRequestInterceptor(RequestInterceptor interceptor);
    void addResponseInterceptor(ResponseInterceptor interceptor);
    // Both chains at once, each kept in the given order.
    void addInterceptors(std::vector<RequestInterceptor> requestInterceptors,
                         std::vector<ResponseInterceptor> responseInterceptors);
    void setAuthenticator(RestAuthenticator authenticator);

    // Request interceptors, one exchange, the authenticator on 401 (one resend at
    // most), then the response interceptors. Any HTTP status is an answer; only
    // failures to get one throw RestError. Interceptors may throw their own kinds.
    // Sent from an owned task, the request is aborted (RestError cancelled) when the
    // task's owner goes.
    QCoro::Task<RestResponse> send(RestRequest request);

private:
    QCoro::Task<RestResponse> transmit(RestRequest request, std::shared_ptr<CancelScope> scope);
    RestRequest intercept(RestRequest request, const std::vector<RequestInterceptor>& chain) const;

    QNetworkAccessManager& network();
    const QSslConfiguration& ssl();

    Logger& _log;
    std::optional<QSslCertificate> _extraCa;
    QNetworkAccessManager* _network = nullptr;
    std::optional<QSslConfiguration> _ssl;
    std::chrono::milliseconds _timeout = defaultTimeout;
    TimerFactory* _timers = nullptr;
    std::vector<RequestInterceptor> _requestInterceptors;
    std::vector<ResponseInterceptor> _responseInterceptors;
    RestAuthenticator _authenticator;
    QSet<QNetworkReply*> _running;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace platform
