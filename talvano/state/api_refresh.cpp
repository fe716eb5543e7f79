// Keeping the PBX access token fresh.
#include "talvano/state/api.h"

#include "talvano/models/jwt_payload.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/device_info_provider.h"
#include "talvano/state/token_notifier.h"

#include <QDateTime>

#include <chrono>
#include <climits>
#include <cmath>

namespace talvano {

namespace {

// Never sooner than this, so a token that is (nearly) expired cannot make the
// timer fire in a tight loop.
constexpr std::chrono::milliseconds minimumRefreshDelay{5000};
// The longest a QTimer can wait.
constexpr std::chrono::milliseconds maximumRefreshDelay{INT_MAX};
constexpr std::chrono::milliseconds refreshAhead{10000};

std::optional<std::int64_t> expirySeconds(const platform::Json& payload) {
    const auto exp = payload.find("exp");
    if (exp == payload.end() || !exp->is_number()) {
        return std::nullopt;
    }
    if (exp->is_number_integer()) {
        return exp->get<std::int64_t>();
    }
    const double value = std::trunc(exp->get<double>());
    if (!std::isfinite(value) || std::abs(value) > 1e15) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

QCoro::Task<bool> Api::tokenRefreshInit() {
    const auto alive = _alive;
    _log.info(QStringLiteral("vatsapi token refreshInit"));
    if (_tokenRefreshing) {
        co_return false;
    }
    _log.info(QStringLiteral("vatsapi token refreshInit token is NOT refreshing"));
    _tokenRefreshing = true;
    const auto gate = TokenOkGate::pending();
    _tokenOk = gate;
    bool ok = false;
    std::exception_ptr error;
    try {
        auto refreshing = refreshToken();
        ok = co_await std::move(refreshing);
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive) {
        gate->settle(false);
        co_return false;
    }
    // Sign-out resets the gate and the flag; a refresh of the old session then
    // leaves them alone.
    const bool current = _tokenOk == gate;
    if (error) {
        _log.info(QStringLiteral("vatsapi token refreshInit refreshToken error... ") +
                  platform::exceptionText(error));
        gate->fail(error);
        if (current) {
            _tokenOk = TokenOkGate::completed(false);
        }
    } else {
        gate->settle(ok);
    }
    _log.info(QStringLiteral("vatsapi token refreshInit finally settings tokenRefreshing to false"));
    if (current) {
        _tokenRefreshing = false;
    }
    co_return error ? false : ok;
}

QCoro::Task<bool> Api::refreshToken() {
    const auto alive = _alive;
    const auto generation = _sessionGeneration;
    const std::shared_ptr<AuthorizationData> session = _ref.read(authorizationDataProvider);
    pbxrest::RefreshTokenRequest body;
    body.refreshToken = session ? session->refreshToken : std::nullopt;
    body.fingerprint = _ref.read(deviceInfoProvider);
    VatsApi* client = _vatsApi.get();
    // Named first (platform/async/await_rules.h).
    std::function<QCoro::Task<std::optional<pbxrest::AuthData>>()> request = [client, body] {
        return client->refreshToken(body);
    };
    auto sending = executor<pbxrest::AuthData>(std::move(request), QStringLiteral("refreshToken"));
    const pbxrest::AuthData answer = co_await std::move(sending);
    if (!*alive) {
        co_return false;
    }
    if (generation != _sessionGeneration) {
        _log.info(
            QStringLiteral("vatsapi token refresh ended after the session changed, its tokens are dropped"));
        co_return false;
    }
    if (session) {
        session->refreshToken = answer.refreshToken;
        session->token = answer.token;
    }
    _ref.notifier(tokenProvider).setVatsTokens(answer.token, answer.refreshToken);
    scheduleTokenRefresh(answer.token);
    co_return true;
}

void Api::scheduleTokenRefresh(const QString& jwt) {
    _timer.cancel();
    if (!refreshesTokens()) {
        // Refresh tokens rotate: windows refreshing on their own would void each other's.
        _log.info(QStringLiteral("vatsapi token refresh is left to the main window"));
        return;
    }
    std::optional<std::int64_t> exp;
    try {
        exp = expirySeconds(jwtPayload(jwt));
    } catch (const std::invalid_argument&) {
        exp.reset();
    }
    if (!exp) {
        _log.info(QStringLiteral("vatsapi token has no expiry, no refresh is scheduled"));
        return;
    }
    const QDateTime expiry = QDateTime::fromSecsSinceEpoch(*exp, Qt::UTC);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::chrono::milliseconds left(now.msecsTo(expiry));
    _log.info(QStringLiteral("vatsapi exp date is ") + expiry.toString(Qt::ISODateWithMs));
    _log.info(QStringLiteral("vatsapi token datetime now is ") + now.toString(Qt::ISODateWithMs));
    _log.info(QStringLiteral("vatsapi token refresh after %1 s").arg(left.count() / 1000.0, 0, 'f', 3));
    const auto delay = std::clamp(left - refreshAhead, minimumRefreshDelay, maximumRefreshDelay);
    _timer = _ref.timers().oneShot(
        delay, [this] { platform::spawn(tokenRefreshInit(), _log, QStringLiteral("token refresh")); });
}

} // namespace talvano
