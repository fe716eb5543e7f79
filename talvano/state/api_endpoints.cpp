// The operations of the PBX web API and the authentication service.
#include "talvano/state/api_executor.h"

#include "talvano/state/domain_providers.h"

#include <cmath>

namespace talvano {

namespace {

constexpr std::int64_t historyPageSize = 10;
// Applied to each domainSettings call, so even the fastest answer takes at least two seconds.
constexpr std::chrono::milliseconds domainSettingsDelay{2000};

} // namespace

// Signs in without waiting for a token and remembers the user id that the per-user operations
// need. The id is stored only after the answer has passed the checks below, so a failed attempt
// leaves the previous one in place.
QCoro::Task<pbxrest::AuthData> Api::auth(QString domain, QString username, QString password,
                                         QString fingerprint, std::optional<QString> captcha,
                                         bool firstEntry) {
    const auto alive = _alive;
    pbxrest::AuthPost_RequestBody body;
    body.username = std::move(username);
    body.password = std::move(password);
    body.domain = std::move(domain);
    body.captcha = std::move(captcha);
    body.fingerprint = std::move(fingerprint);
    // The request captures the client and a copy of the body rather than the Api, so it does not
    // depend on this function's parameters.
    VatsApi* client = _vatsApi.get();
    const QString label =
        QStringLiteral("auth firstEntry ") + (firstEntry ? QStringLiteral("true") : QStringLiteral("false"));
    // Named first (platform/async/await_rules.h).
    std::function<QCoro::Task<std::optional<pbxrest::AuthData>>()> request = [client, body] {
        return client->auth(body);
    };
    auto sending = executor<pbxrest::AuthData>(std::move(request), label, TokenWait::skip);
    pbxrest::AuthData answer = co_await std::move(sending);
    // The Api may have been destroyed while the answer was on its way. This has to come before the
    // log and the user id, which are both members.
    if (!*alive) {
        throw RequestInternalError();
    }
    // The id arrives as a floating-point number and any fraction is cut: 42.9 becomes 42. A
    // missing id becomes NaN, which the finite check below rejects together with infinities.
    const double id = answer.userId ? std::trunc(*answer.userId) : NAN;
    // The limit lies just under 2^53, about 9.007e15, up to which a double holds every whole
    // number exactly. It also keeps the conversion to a 64-bit integer within range, where an
    // oversized value would be undefined behaviour.
    if (!std::isfinite(id) || std::abs(id) > 9e15) {
        _log.error(QStringLiteral("ApiExecutor '%1': the answer has no usable user_id").arg(label));
        throw RequestInternalError();
    }
    _userId = static_cast<std::int64_t>(id);
    co_return answer;
}

// Hands back the executor's task directly and, unlike auth, does not store the user id from the
// answer.
QCoro::Task<pbxrest::AuthData> Api::checkAuth() {
    VatsApi* client = _vatsApi.get();
    return executor<pbxrest::AuthData>([client] { return client->checkAuth(); },
                                       QStringLiteral("checkAuth firstEntry"), TokenWait::skip);
}

// Counts as successful when the PBX no longer accepts the session: a refused token or a 401 ends
// normally, while a 500, for example, is passed on to the caller. Both exception types that carry
// a code are checked, since a 401 may arrive as either.
QCoro::Task<void> Api::logout() {
    const auto alive = _alive;
    platform::Logger* log = &_log;
    VatsApi* client = _vatsApi.get();
    std::function<QCoro::Task<std::optional<bool>>()> request = [client] { return client->logout(); };
    auto sending = executor<bool>(std::move(request), QStringLiteral("logout"));
    bool sessionVoid = false;
    try {
        (void)co_await std::move(sending);
    } catch (const TokenRequestException&) {
        sessionVoid = true;
    } catch (const ApiReturnedCodeException& e) {
        if (e.code != 401) {
            throw;
        }
        sessionVoid = true;
    } catch (const ApiReturnedCodeWithDetailsException& e) {
        if (e.code != 401) {
            throw;
        }
        sessionVoid = true;
    }
    // The log belongs to the Api, so it may be used only while the Api still exists.
    if (sessionVoid && *alive) {
        // The PBX holds no usable session for these tokens any more: signing out
        // here must not keep the user in.
        log->info(QStringLiteral("vatsapi logout: the session was no longer valid, ending it here"));
    }
}

QCoro::Task<pbxrest::DomainSettings> Api::domainSettings() {
    const auto alive = _alive;
    // Before the executor, so the wait also comes before the wait for the token.
    auto waiting = _ref.timers().sleepFor(domainSettingsDelay);
    co_await std::move(waiting);
    // The order matters: the second flag is reached through a member, which may be read only once
    // the local copy has shown that the Api still exists.
    if (!*alive || !*_refAlive) {
        throw RequestInternalError();
    }
    VatsApi* client = _vatsApi.get();
    std::function<QCoro::Task<std::optional<pbxrest::DomainSettings>>()> request = [client] {
        return client->getDomainSettings();
    };
    auto sending = executor<pbxrest::DomainSettings>(std::move(request), QStringLiteral("domain settings"));
    co_return co_await std::move(sending);
}

QCoro::Task<std::vector<pbxrest::AddressGroup>> Api::domainContacts() {
    VatsApi* client = _vatsApi.get();
    return executor<std::vector<pbxrest::AddressGroup>>([client] { return client->getDomainContacts(); },
                                                        QStringLiteral("domain contacts"));
}

QCoro::Task<std::vector<pbxrest::ContactUsersGroup>> Api::domainUserContacts() {
    VatsApi* client = _vatsApi.get();
    // The domain name is read when the request runs, after the wait for the token, so a change
    // made during that wait is respected. If the Ref has gone by then, the exception arises inside
    // the executor and is handled like other failures.
    return executor<std::vector<pbxrest::ContactUsersGroup>>(
        [this, client] { return client->getDomainContactsUsers(ref().read(domainProvider).domainName); },
        QStringLiteral("domain user contacts"));
}

QCoro::Task<std::vector<pbxrest::AddressGroup>> Api::personalContacts() {
    VatsApi* client = _vatsApi.get();
    // The user id is asked for inside the request, not before it, so calling this before a sign-in
    // gives the caller the executor's usual kind of error instead of a bare logic_error.
    return executor<std::vector<pbxrest::AddressGroup>>(
        [this, client] { return client->getUserContacts(requireUserId()); },
        QStringLiteral("personal contacts"));
}

QCoro::Task<pbxrest::User> Api::userSettings() {
    VatsApi* client = _vatsApi.get();
    return executor<pbxrest::User>([this, client] { return client->getUserSettings(requireUserId()); },
                                   QStringLiteral("user settings"));
}

QCoro::Task<pbxrest::CallHistoryResultSet> Api::userHistory(QString dateEnd, QString dateStart,
                                                            pbxrest::UserIdCallHistoryGetDirection direction,
                                                            std::int64_t offset, QString search) {
    VatsApi* client = _vatsApi.get();
    return executor<pbxrest::CallHistoryResultSet>(
        [this, client, dateEnd, dateStart, direction, offset, search] {
            // The client takes the start date before the end date, the reverse of this method's
            // own parameters. Both are strings, so the compiler would not notice a swap.
            return client->getUserCallHistory(requireUserId(), direction, dateStart, dateEnd, search,
                                              std::nullopt, offset, historyPageSize);
        },
        QStringLiteral("user history"));
}

QCoro::Task<pbxrest::FileData> Api::getRecordData(QString callId) {
    VatsApi* client = _vatsApi.get();
    // The call id is captured by value because the request may run after this function has
    // returned.
    return executor<pbxrest::FileData>(
        [this, client, callId] {
            return client->downloadUserCallRecord(requireUserId(), callId,
                                                  pbxrest::UserIdCallHistoryCallIdRecordGetFormat::json);
        },
        QStringLiteral("getRecordData"));
}

QCoro::Task<platform::Json> Api::getUrl() {
    VatsApi* client = _vatsApi.get();
    return executor<platform::Json>(
        [client] {
            return client->getDomainToolsIframeUrl(pbxrest::DomainToolsIframeUrlGetTool::userWebCab);
        },
        QStringLiteral("get external url"));
}

// Keeps the default token wait, unlike auth, so it is held back by the same gate as the PBX
// operations and fails when that gate reports false.
QCoro::Task<pbxrest::SuccessfulAuthResponse> Api::zendraAuth(pbxrest::AuthRequest request) {
    ZendraApi* client = _zendraApi.get();
    return executor<pbxrest::SuccessfulAuthResponse>([client, request] { return client->auth(request); },
                                                     QStringLiteral("zendra auth"));
}

} // namespace talvano
