#pragma once

#include "pbxrest/vats_api/models.h"
#include "pbxrest/zendra_api/zendra_models.h"
#include "platform/async/spawn.h"
#include "platform/async/timer.h"
#include "platform/log/logger.h"
#include "platform/rest/cookie_jar.h"
#include "platform/rest/rest_decoders.h"
#include "platform/state/state.h"
#include "talvano/exceptions/api_exceptions.h"
#include "talvano/models/authorization_data.h"
#include "talvano/state/additional_authentication.h"
#include "talvano/state/token_ok_gate.h"
#include "talvano/state/vats_api.h"
#include "talvano/state/zendra_api.h"

#include <QCoroTask>
#include <QSslCertificate>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace talvano {

// The instance's gateway to the PBX web API and the authentication service. Every
// operation runs in the labelled executor, which waits for a usable token, logs a
// banner and turns every failure into an ApiException kind or RequestInternalError.
// Keeps the access token fresh: a timer 10 s before it expires (main window only),
// and a refresh and one resend after a 401. UI thread only.
class Api {
public:
    Api(platform::Ref& ref, std::optional<int> timeoutSeconds,
        std::optional<QSslCertificate> extraCa = std::nullopt);
    ~Api();
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    // Runs one request under `name`. The request yields nothing for an empty body,
    // which fails like any other fault.
    template <class T>
    QCoro::Task<T> executor(std::function<QCoro::Task<std::optional<T>>()> request, QString name);

    // PBX operations.
    QCoro::Task<pbxrest::AuthData> auth(QString domain, QString username, QString password,
                                        QString fingerprint, std::optional<QString> captcha, bool firstEntry);
    QCoro::Task<pbxrest::AuthData> checkAuth();
    QCoro::Task<void> logout();
    QCoro::Task<pbxrest::DomainSettings> domainSettings();
    QCoro::Task<std::vector<pbxrest::AddressGroup>> domainContacts();
    QCoro::Task<std::vector<pbxrest::ContactUsersGroup>> domainUserContacts();
    QCoro::Task<std::vector<pbxrest::AddressGroup>> personalContacts();
    QCoro::Task<pbxrest::User> userSettings();
    QCoro::Task<pbxrest::CallHistoryResultSet> userHistory(QString dateEnd, QString dateStart,
                                                           pbxrest::UserIdCallHistoryGetDirection direction,
                                                           std::int64_t offset, QString search);
    QCoro::Task<pbxrest::FileData> getRecordData(QString callId);
    // The answer's JSON as it came (an object with "url").
    QCoro::Task<platform::Json> getUrl();

    // Authentication service.
    QCoro::Task<pbxrest::SuccessfulAuthResponse> zendraAuth(pbxrest::AuthRequest request);

    // Token refresh.
    QCoro::Task<bool> tokenRefreshInit();
    QCoro::Task<bool> refreshToken();
    void scheduleTokenRefresh(const QString& jwt);

    // The user id of the last successful sign-in of this instance.
    std::optional<std::int64_t> userId() const { return _userId; }
    bool refreshTimerActive() const { return _timer.isActive(); }
    bool tokenRefreshing() const { return _tokenRefreshing; }

    VatsApi& vatsApi() { return *_vatsApi; }
    ZendraApi& zendraApi() { return *_zendraApi; }
    platform::Logger& logger() const { return _log; }
    const std::shared_ptr<bool>& aliveFlag() const { return _alive; }

    // Consecutive 307 answers that are followed; the next one fails.
    static constexpr int maxRedirectsInRow = 3;

private:
    void onSessionChanged(const std::shared_ptr<AuthorizationData>& session);
    bool refreshesTokens() const;

    platform::RestRequest prepareVats(platform::RestRequest request);
    platform::RestResponse checkVats(platform::RestResponse response);
    platform::RestRequest prepareZendra(platform::RestRequest request);
    static platform::RestResponse checkZendra(platform::RestResponse response);
    [[noreturn]] void followRedirect(const platform::RestResponse& response);

    QCoro::Task<void> waitForToken(QString name);
    std::int64_t requireUserId() const;

    static bool isApiException(const std::exception_ptr& error);
    static void logStarted(platform::Logger& log, const QString& name);
    static void logCompleted(platform::Logger& log, const QString& name, bool error);
    static void logFailure(platform::Logger& log, const QString& name, const std::exception_ptr& error);

    platform::Ref& _ref;
    platform::Logger& _log;
    std::optional<int> _timeout;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    platform::RestDecoders _generatedMapping;
    platform::CookieJar _cookies;
    std::unique_ptr<AdditionalAuthentication> _authenticator;
    std::unique_ptr<VatsApi> _vatsApi;
    std::unique_ptr<ZendraApi> _zendraApi;
    std::optional<std::int64_t> _userId;
    platform::Timer _timer;
    bool _tokenRefreshing = false;
    std::shared_ptr<TokenOkGate> _tokenOk = TokenOkGate::completed(true);
    // Counts session changes, so work begun for one session is dropped in another.
    std::uint64_t _sessionGeneration = 0;
    int _redirectsInRow = 0;
};

template <class T>
QCoro::Task<T> Api::executor(std::function<QCoro::Task<std::optional<T>>()> request, QString name) {
    // Kept in the frame: the Api may go while this request runs.
    platform::Logger* log = &_log;
    const auto alive = _alive;
    logStarted(*log, name);
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        if (name != QLatin1String("refreshToken")) {
            auto waiting = waitForToken(name);
            co_await std::move(waiting);
        }
        if (!*alive) {
            throw std::runtime_error("the API was closed");
        }
        auto sending = request();
        result = co_await std::move(sending);
        if (!result) {
            throw std::runtime_error("the answer has no body");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const bool apiKind = isApiException(failure);
        if (!apiKind) {
            logFailure(*log, name, failure);
        }
        logCompleted(*log, name, true);
        if (apiKind) {
            std::rethrow_exception(failure);
        }
        throw RequestInternalError();
    }
    logCompleted(*log, name, false);
    co_return std::move(*result);
}

} // namespace talvano
