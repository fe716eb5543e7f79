#pragma once

// The Api's interface only: the records it answers with are declared here and defined in their
// own headers (pbxrest/...), which a caller includes for the ones it reads. The request executor's
// body lives in api_executor.h, for the sources that implement requests.

#include "pbxrest/vats_api/enums.h"
#include "platform/async/timer.h"
#include "platform/json/json_fwd.h"
#include "platform/log/logger.h"

#include <QCoroTask>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class Ref;
struct RestRequest;
struct RestResponse;
} // namespace platform

namespace pbxrest {
struct AddressGroup;
struct AuthData;
struct AuthRequest;
struct CallHistoryResultSet;
struct ContactUsersGroup;
struct DomainSettings;
struct FileData;
struct SuccessfulAuthResponse;
struct User;
} // namespace pbxrest

namespace talvano {

class AdditionalAuthentication;
struct AuthorizationData;
class TokenOkGate;
class VatsApi;
class ZendraApi;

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

    // Whether a request waits for a usable token first. Signing in and asking for the
    // sign-in state never do: they must work while the token is refused.
    enum class TokenWait { wait, skip };

    // Runs one request under `name`. The request yields nothing for an empty body,
    // which fails like any other fault. Defined in api_executor.h.
    template <class T>
    QCoro::Task<T> executor(std::function<QCoro::Task<std::optional<T>>()> request, QString name,
                            TokenWait tokenWait = TokenWait::wait);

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
    bool refreshTimerActive() const;
    bool tokenRefreshing() const { return _tokenRefreshing; }

    VatsApi& vatsApi() { return *_vatsApi; }
    ZendraApi& zendraApi() { return *_zendraApi; }
    platform::Logger& logger() const { return _log; }
    const std::shared_ptr<bool>& aliveFlag() const { return _alive; }
    // Only the main window refreshes: refresh tokens rotate, so windows refreshing on
    // their own would void each other's.
    bool refreshesTokens() const;
    // False once the provider that built this Api is gone; its Ref must not be used then.
    const std::shared_ptr<bool>& refAliveFlag() const { return _refAlive; }
    // Called when the provider's build is dropped.
    void detachFromRef();

    // Consecutive 307 answers that are followed; the next one fails.
    static constexpr int maxRedirectsInRow = 3;

private:
    void onSessionChanged(const std::shared_ptr<AuthorizationData>& session);
    // The provider's Ref; throws when its container is gone, so a late answer fails.
    platform::Ref& ref() const;
    // Drops the cookies when they belong to another user or domain than `owner`.
    void claimCookies(std::optional<std::pair<std::int64_t, std::int64_t>> owner);

    platform::RestRequest prepareVats(platform::RestRequest request);
    platform::RestResponse checkVats(platform::RestResponse response);
    platform::RestRequest prepareZendra(platform::RestRequest request);
    static platform::RestResponse checkZendra(platform::RestResponse response);
    [[noreturn]] void followRedirect(const platform::RestResponse& response);

    QCoro::Task<void> waitForToken(QString name);
    std::int64_t requireUserId() const;

    // The window's log while the provider's Ref lives: after that the log may be gone too.
    class RefLogger final : public platform::Logger {
    public:
        RefLogger(platform::Logger& inner, std::shared_ptr<bool> attached)
            : _inner(inner), _attached(std::move(attached)) {}
        using Logger::log;
        void log(platform::LogLevel level, const QString& message) override {
            if (*_attached) {
                _inner.log(level, message);
            }
        }

    private:
        platform::Logger& _inner;
        std::shared_ptr<bool> _attached;
    };

    platform::Ref& _ref;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::shared_ptr<bool> _refAlive = std::make_shared<bool>(true);
    mutable RefLogger _log;
    std::optional<int> _timeout;
    // The decoders the REST clients share and the cookies of the PBX.
    struct Transport;
    std::unique_ptr<Transport> _transport;
    // User and domain id of the session the cookies came with; none: nobody's yet.
    std::optional<std::pair<std::int64_t, std::int64_t>> _cookieOwner;
    std::unique_ptr<AdditionalAuthentication> _authenticator;
    std::unique_ptr<VatsApi> _vatsApi;
    std::unique_ptr<ZendraApi> _zendraApi;
    std::optional<std::int64_t> _userId;
    platform::Timer _timer;
    bool _tokenRefreshing = false;
    std::shared_ptr<TokenOkGate> _tokenOk; // a completed gate that lets requests pass at first
    // Counts session changes, so work begun for one session is dropped in another.
    std::uint64_t _sessionGeneration = 0;
    int _redirectsInRow = 0;
    // When the last refresh started, for the guard against tokens that expire at once.
    std::optional<std::chrono::steady_clock::time_point> _lastRefreshStart;
};

} // namespace talvano
