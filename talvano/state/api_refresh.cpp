// Keeping the PBX access token fresh.
#include "talvano/state/api_executor.h"

#include "talvano/models/jwt_payload.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/device_info_provider.h"
#include "talvano/state/token_notifier.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace talvano {

namespace {

// The longest a QTimer can wait.
constexpr std::chrono::milliseconds maximumRefreshDelay{INT_MAX};
// A token with 60 s left is therefore refreshed after 50 s, while the old one is still valid; one
// with 8 s left is due at once.
constexpr std::chrono::milliseconds refreshAhead{10000};
// A refresh that follows the last one sooner than this waits for the rest of it (never
// past the token's expiry), so a server issuing tokens that expire at once cannot
// drive refreshes back to back.
constexpr std::chrono::milliseconds refreshGuard{2000};
// Expiries outside the years 1 to 9999 are taken as those bounds: every later sum stays
// far inside a 64-bit count of milliseconds.
constexpr std::int64_t earliestExpiry = -62135596800;
constexpr std::int64_t latestExpiry = 253402300799;

// The token's "exp" claim in whole seconds since the epoch, or nothing when it is absent, not a
// number or not finite. Numbers out of range are clamped rather than refused, so a token with an
// absurdly late expiry still gets a refresh timer.
std::optional<std::int64_t> expirySeconds(const platform::Json& payload) {
    const auto exp = payload.find("exp");
    if (exp == payload.end() || !exp->is_number()) {
        return std::nullopt;
    }
    // Tested before is_number_integer, which is also true for unsigned values: read as signed, a
    // number above the 64-bit signed maximum would turn negative and be clamped to the earliest
    // date instead of the latest.
    if (exp->is_number_unsigned()) {
        const auto value = exp->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(latestExpiry) ? latestExpiry
                                                                : static_cast<std::int64_t>(value);
    }
    if (exp->is_number_integer()) {
        return std::clamp(exp->get<std::int64_t>(), earliestExpiry, latestExpiry);
    }
    // A fractional expiry loses its fraction: 1700000000.9 counts as 1700000000. The clamp below
    // comes before the cast because converting a double that does not fit the integer type is
    // undefined.
    const double value = std::trunc(exp->get<double>());
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(
        std::clamp(value, static_cast<double>(earliestExpiry), static_cast<double>(latestExpiry)));
}

// As a duration prints where this log format comes from: "-0:00:05.000000".
QString durationText(std::chrono::milliseconds span) {
    // The sign is split off first so that the remainders below are positive. Hours are not wrapped
    // into days: 90061000 ms prints as "25:01:01.000000".
    const bool negative = span.count() < 0;
    const std::int64_t ms = negative ? -span.count() : span.count();
    const std::int64_t hours = ms / 3600000;
    const std::int64_t minutes = ms / 60000 % 60;
    const std::int64_t seconds = ms / 1000 % 60;
    const std::int64_t micros = ms % 1000 * 1000;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

QString localTimeText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

// Runs one refresh and reports whether new tokens are in place; a failed request is logged and
// gives false, not an exception. A call made while a refresh is marked as running returns false at
// once and does not wait for that one.
QCoro::Task<bool> Api::tokenRefreshInit() {
    const auto alive = _alive;
    const auto refAlive = _refAlive;
    _log.info(QStringLiteral("vatsapi token refreshInit"));
    if (_tokenRefreshing) {
        co_return false;
    }
    if (!refreshesTokens()) {
        _log.info(QStringLiteral("vatsapi token refresh is left to the main window"));
        co_return false;
    }
    _log.info(QStringLiteral("vatsapi token refreshInit token is NOT refreshing"));
    // There is no co_await between the test of this flag and this line, so a second call cannot
    // slip in and start its own refresh.
    _tokenRefreshing = true;
    _lastRefreshStart = std::chrono::steady_clock::now();
    // The gate is published before the request goes out. The local copy lets this run settle its
    // own gate even after _tokenOk has been replaced.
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
    // Past this point members may be gone, so only locals are touched. The gate is still settled,
    // or whoever waits on it would wait forever.
    if (!*alive || !*refAlive) {
        gate->settle(false);
        co_return false;
    }
    // Sign-out resets the gate and the flag; a refresh of the old session then
    // leaves them alone.
    const bool current = _tokenOk == gate;
    if (error) {
        _log.info(QStringLiteral("vatsapi token refreshInit refreshToken error... ") +
                  platform::exceptionText(error));
        // Those already waiting on this gate get the error itself; later callers find a gate
        // completed with false.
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

// Trades the session's refresh token for a new pair and arms the next timer. Errors from executor
// pass through to tokenRefreshInit, which catches them.
QCoro::Task<bool> Api::refreshToken() {
    const auto alive = _alive;
    const auto refAlive = _refAlive;
    // Taken before the request and compared after it, so an answer belonging to an earlier session
    // cannot overwrite the tokens of the present one.
    const auto generation = _sessionGeneration;
    const std::shared_ptr<AuthorizationData> session = ref().read(authorizationDataProvider);
    pbxrest::RefreshTokenRequest body;
    body.refreshToken = session ? session->refreshToken : std::nullopt;
    body.fingerprint = ref().read(deviceInfoProvider);
    VatsApi* client = _vatsApi.get();
    // Named first (platform/async/await_rules.h).
    std::function<QCoro::Task<std::optional<pbxrest::AuthData>>()> request = [client, body] {
        return client->refreshToken(body);
    };
    // The name matters: executor skips waitForToken for exactly "refreshToken". Under another name
    // this request would go through that wait while the gate set by tokenRefreshInit is still
    // pending.
    auto sending = executor<pbxrest::AuthData>(std::move(request), QStringLiteral("refreshToken"));
    const pbxrest::AuthData answer = co_await std::move(sending);
    if (!*alive || !*refAlive) {
        co_return false;
    }
    if (generation != _sessionGeneration) {
        _log.info(
            QStringLiteral("vatsapi token refresh ended after the session changed, its tokens are dropped"));
        co_return false;
    }
    // The session is a shared object updated in place, and the next refresh reads its refresh
    // token from there. Both tokens are replaced together.
    if (session) {
        session->refreshToken = answer.refreshToken;
        session->token = answer.token;
    }
    ref().notifier(tokenProvider).setVatsTokens(answer.token, answer.refreshToken);
    // This closes the cycle: the timer starts tokenRefreshInit, which comes back here. A refresh
    // that fails does not reach this line and so arms no timer.
    scheduleTokenRefresh(answer.token);
    co_return true;
}

// Replaces the waiting timer with one for this token. The old timer is cancelled before any check,
// so each early return leaves none armed.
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
        // A token whose payload cannot be read is treated like one without an expiry.
        exp.reset();
    }
    if (!exp) {
        _log.info(QStringLiteral("vatsapi token has no expiry, no refresh is scheduled"));
        return;
    }
    const QDateTime expiry = QDateTime::fromSecsSinceEpoch(*exp, Qt::UTC);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::chrono::milliseconds left(*exp * 1000 - now.toMSecsSinceEpoch());
    _log.info(QStringLiteral("vatsapi exp date is ") + localTimeText(expiry));
    _log.info(QStringLiteral("vatsapi token datetime now is ") + localTimeText(now));
    _log.info(QStringLiteral("vatsapi token refresh after ") + durationText(left));
    // With 60 s left the delay is 50 s; with 4 s left the difference is negative and becomes 0.
    auto delay = std::max(left - refreshAhead, std::chrono::milliseconds(0));
    if (_lastRefreshStart) {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - *_lastRefreshStart);
        if (since < refreshGuard && left.count() > 0) {
            // Say the last refresh started 500 ms ago: a token with 5000 ms left raises the delay
            // from 0 to 1500 ms, one with 1000 ms left only to 1000 ms.
            delay = std::max(delay, std::min(refreshGuard - since, left));
        }
    }
    // The limit is a little under 25 days; a token that lives longer is simply refreshed at that
    // point.
    delay = std::min(delay, maximumRefreshDelay);
    _timer = ref().timers().oneShot(
        delay, [this] { platform::spawn(tokenRefreshInit(), _log, QStringLiteral("token refresh")); });
}

} // namespace talvano
