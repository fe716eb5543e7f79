/*
 * Builds the REST clients behind the Api and supplies the hooks that run on their requests and
 * answers. The request hooks read the endpoint, tokens and cookies anew for each send, and the
 * answer hooks turn refusals into exceptions. A session change swaps the token gate that requests
 * wait on, retimes the refresh and decides whether the cookies survive. Two shared flags guard
 * late work: one falls when the Api is destroyed, the other when its provider's build is dropped
 * while somebody still holds the Api. Code that resumes after a suspension must test them before
 * it touches members.
 */
#include "talvano/state/api_executor.h"

#include "platform/json/json_text.h"
#include "platform/rest/rest_error.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/http_logging_interceptor_protected.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/token_notifier.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace talvano {

namespace {

const QByteArray userAgent = QByteArrayLiteral("Talvano/1.0 (Linux; REST client)");

QByteArray bearer(const QString& token) {
    return QByteArrayLiteral("Bearer ") + token.toUtf8();
}

// User and domain id named by the token of a sign-in answer; none when it has none.
std::optional<std::pair<std::int64_t, std::int64_t>> signedInUser(const QString& answer) {
    // Any failure in here, from broken JSON to a token whose claims cannot be read, counts as no
    // user. The caller then leaves the cookie owner as it was instead of failing a sign-in that
    // the PBX accepted.
    try {
        // The answer's nesting is bounded before anything walks it.
        const auto json = platform::parseJson(answer);
        const auto token = json.find("token");
        if (token == json.end() || !token->is_string()) {
            return std::nullopt;
        }
        const auto claims =
            AuthorizationData::fromSignIn(QString::fromStdString(token->get<std::string>()), {}, {});
        return std::make_pair(claims.userId, claims.domainId);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString exceptionTypeName(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        int status = 0;
        // The demangler allocates its result with malloc, so it has to be released with free
        // rather than delete. A status other than 0 means there is no readable name, and the raw
        // one is used.
        std::unique_ptr<char, decltype(&std::free)> readable(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
        return QString::fromLatin1(status == 0 && readable ? readable.get() : typeid(e).name());
    } catch (...) {
        return QStringLiteral("(not a std::exception)");
    }
}

} // namespace

// The timeout is watched, so a change of it builds a new Api, while the extra certificate is only
// read and takes effect with the next build. The dispose callback holds a weak pointer so that it
// does not itself keep the Api alive.
std::shared_ptr<Api> makeApi(platform::Ref& ref) {
    auto api = std::make_shared<Api>(ref, ref.watch(apiTimoutProvider), ref.read(apiTrustedCaProvider));
    // Others may hold the Api past this build; from then on its Ref is gone.
    ref.onDispose([weak = std::weak_ptr<Api>(api)] {
        if (const auto held = weak.lock()) {
            held->detachFromRef();
        }
    });
    return api;
}

Api::Api(platform::Ref& ref, std::optional<int> timeoutSeconds, std::optional<QSslCertificate> extraCa)
    : _ref(ref), _log(ref.logger(), _refAlive), _timeout(timeoutSeconds),
      _transport(std::make_unique<Transport>()), _tokenOk(TokenOkGate::completed(true)) {
    // The session the instance starts with arms nothing; later changes do.
    ref.listen(authorizationDataProvider,
               [this](const std::shared_ptr<AuthorizationData>& session) { onSessionChanged(session); });

    // Each hook below keeps its own copy of this interceptor. For answers it is listed ahead of
    // the status checks, because those throw on a refusal and the refused answer should still be
    // logged.
    const HttpLoggingInterceptorProtected logging(_log);
    _zendraApi =
        ZendraApi::create(_log, &ref.timers(), extraCa, _transport->generatedMapping,
                          {[this](platform::RestRequest r) { return prepareZendra(std::move(r)); },
                           [logging](platform::RestRequest r) { return logging.onRequest(std::move(r)); }},
                          {[logging](platform::RestResponse r) { return logging.onResponse(std::move(r)); },
                           [](platform::RestResponse r) { return checkZendra(std::move(r)); }},
                          _timeout);

    // Must exist before the PBX client, whose callback keeps the raw pointer. The member is also
    // declared before that client, so it is destroyed after it.
    _authenticator = std::make_unique<AdditionalAuthentication>(*this);
    _vatsApi = VatsApi::create(
        _log, &ref.timers(), extraCa, _transport->generatedMapping,
        [auth = _authenticator.get()](platform::RestRequest sent, platform::RestResponse answer) {
            return auth->authenticate(std::move(sent), std::move(answer));
        },
        {[this](platform::RestRequest r) { return prepareVats(std::move(r)); },
         [logging](platform::RestRequest r) { return logging.onRequest(std::move(r)); }},
        {[logging](platform::RestResponse r) { return logging.onResponse(std::move(r)); },
         [this](platform::RestResponse r) { return checkVats(std::move(r)); }},
        _timeout);
}

Api::~Api() {
    *_alive = false;
    _timer.cancel();
}

bool Api::refreshTimerActive() const {
    return _timer.isActive();
}

void Api::detachFromRef() {
    *_refAlive = false;
    // The flag is lowered first, so anything that runs while the timer and the requests are being
    // stopped already sees that the Ref is gone.
    _timer.cancel();
    // The window's timers and state go with it: nothing in flight may outlive them.
    _vatsApi->client().abortAll();
    _zendraApi->client().abortAll();
}

platform::Ref& Api::ref() const {
    if (!*_refAlive) {
        throw std::runtime_error("the window's state is gone");
    }
    return _ref;
}

// The generation is raised before the gate is replaced. A request still waiting on the old gate
// holds its own reference to it, notices the changed number when it wakes and waits again on the
// new gate.
void Api::onSessionChanged(const std::shared_ptr<AuthorizationData>& session) {
    ++_sessionGeneration;
    // A refused or running refresh belongs to the last session: a new one starts usable.
    _tokenRefreshing = false;
    _tokenOk = TokenOkGate::completed(true);
    if (!session) {
        _log.debug(QStringLiteral("vatsapi token timer cancel"));
        _timer.cancel();
        // The session's cookies end with it: the next user gets none of them.
        _transport->cookies.clear();
        _cookieOwner.reset();
        return;
    }
    claimCookies(std::make_pair(session->userId, session->domainId));
    if (session->token) {
        scheduleTokenRefresh(*session->token);
    } else {
        _timer.cancel();
    }
}

// An unknown owner changes nothing, and the first known owner keeps the cookies already stored,
// since they may have come with the sign-in that led to this session. Only a differing pair clears
// them: after user 7 in domain 1, user 7 in domain 2 starts with none, while user 7 in domain 1
// again keeps them.
void Api::claimCookies(std::optional<std::pair<std::int64_t, std::int64_t>> owner) {
    if (!owner) {
        return;
    }
    if (_cookieOwner && *_cookieOwner != *owner) {
        _transport->cookies.clear();
    }
    _cookieOwner = owner;
}

// Without an instance or a window configuration the window counts as the main one, so a lone
// window still refreshes its token. After detaching the answer is no, given before the Ref is
// touched.
bool Api::refreshesTokens() const {
    if (!*_refAlive) {
        return false;
    }
    const auto instance = _ref.read(engineInstanceProvider);
    return !instance || !instance->windowConfig || instance->windowConfig->windowType == WindowType::main;
}

platform::RestRequest Api::prepareVats(platform::RestRequest request) {
    // Set before the cookies are looked up, because the jar selects them by the full URL. An
    // endpoint changed by a redirect is therefore picked up by the next request.
    request.baseUrl = ref().read(vatsApiEndpointProvider);
    request.headers.set("User-Agent", userAgent);
    try {
        const QByteArray cookie = _transport->cookies.cookieHeader(request.url());
        if (cookie.isEmpty()) {
            request.headers.remove("Cookie");
        } else {
            request.headers.set("Cookie", cookie);
        }
    } catch (const platform::RestError&) {
        // No usable URL: the send fails on its own.
    }
    const auto tokens = ref().read(tokenProvider);
    if (tokens.vatsApiToken) {
        request.headers.set("Authorization", bearer(*tokens.vatsApiToken));
    } else {
        // Headers without a current value are removed, not just left unset, so a request that is
        // prepared a second time cannot carry the token or cookies of its first sending.
        request.headers.remove("Authorization");
    }
    return request;
}

platform::RestResponse Api::checkVats(platform::RestResponse response) {
    if (response.status == 307) {
        // Does not return: it throws either way, so a redirect stores no cookies and does not
        // reach the reset of the counter below.
        followRedirect(response);
    }
    _redirectsInRow = 0;
    if (response.status == 200 && response.request.method == platform::HttpMethod::post &&
        response.request.path == QLatin1String("/auth")) {
        // A sign-in's cookies belong to the user its token names.
        claimCookies(signedInUser(response.text));
    }
    // Comes after the claim, which may empty the jar; the other way round, a new user's fresh
    // cookies would be dropped with the old ones. It also comes before the status check, so
    // cookies sent with an error answer are kept.
    _transport->cookies.storeFrom(response);
    if (response.status == 200) {
        return response;
    }
    throw ApiReturnedCodeWithDetailsException(response.text, response.status);
}

void Api::followRedirect(const platform::RestResponse& response) {
    const auto location = response.location();
    if (!location || location->host().isEmpty()) {
        _log.info(QStringLiteral("vatsapi 307 without a usable location"));
        throw ApiReturnedCodeException(307);
    }
    // The count goes 1, 2, 3 for three redirects in a row, and the fourth ends here. The reset
    // lets the next request follow redirects again instead of failing at once.
    if (_redirectsInRow >= maxRedirectsInRow) {
        _redirectsInRow = 0;
        _log.info(
            QStringLiteral("vatsapi redirected %1 times in a row, not following").arg(maxRedirectsInRow));
        throw ApiReturnedCodeException(307);
    }
    ++_redirectsInRow;
    QString host = location->host(QUrl::FullyEncoded);
    // QUrl gives an IPv6 host without its brackets, and they are needed to tell the address from
    // the port: ::1 with port 8443 becomes [::1]:8443. A port of -1 means that the location names
    // none. Scheme and path of the location are not taken over.
    if (host.contains(QLatin1Char(':'))) {
        host = QLatin1Char('[') + host + QLatin1Char(']');
    }
    if (location->port() != -1) {
        host += QLatin1Char(':') + QString::number(location->port());
    }
    _log.info(QStringLiteral("vatsapi endpoint redirected to host %1").arg(host));
    ref().notifier(endpointProvider).setState(host);
    throw ApiRedirectException();
}

platform::RestRequest Api::prepareZendra(platform::RestRequest request) {
    const DomainSettingsValue settings = ref().read(domainSettingsProvider);
    QString base;
    // Settings that are still loading, failed or empty leave the base empty, and the https check
    // is then skipped. An address without any scheme does not pass that check.
    if (const auto* value = settings.valueOrNull(); value && *value) {
        base = (*value)->zendraUrl.trimmed().toLower();
        while (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
    }
    // The service gets the user's password: never over anything but https.
    if (!base.isEmpty() && QUrl(base).scheme() != QLatin1String("https")) {
        throw platform::RestError(platform::RestErrorKind::invalidRequest,
                                  QStringLiteral("the authentication service address is not https"));
    }
    request.baseUrl = base;
    request.headers.set("User-Agent", userAgent);
    const auto tokens = ref().read(tokenProvider);
    if (tokens.zendraToken) {
        request.headers.set("Authorization", bearer(*tokens.zendraToken));
    } else {
        request.headers.remove("Authorization");
    }
    return request;
}

platform::RestResponse Api::checkZendra(platform::RestResponse response) {
    if (response.status != 200) {
        throw ApiReturnedZendraException(response.status);
    }
    return response;
}

// Returns once the gate opens with true and throws otherwise. The name is taken by value because
// the coroutine still needs it after it has been suspended.
QCoro::Task<void> Api::waitForToken(QString name) {
    // Copies of the shared flags, because the Api may be destroyed during the wait and its members
    // could then not be read to find that out.
    const auto alive = _alive;
    const auto refAlive = _refAlive;
    bool ok = false;
    while (true) {
        const auto gate = _tokenOk;
        // Taken together with the gate, before the wait. If the session changes from generation 4
        // to 5 meanwhile, the result is ignored, whether true or false, and the loop takes the
        // gate of generation 5.
        const auto generation = _sessionGeneration;
        auto waiting = TokenOkGate::wait(gate);
        ok = co_await waiting;
        if (!*alive || !*refAlive) {
            throw std::runtime_error("the API was closed");
        }
        // A refresh of a session that ended meanwhile says nothing about this one.
        if (generation == _sessionGeneration) {
            break;
        }
    }
    if (ok) {
        co_return;
    }
    // The refresh runs on its own and this request fails without waiting for it; a later request
    // benefits from the result. The check keeps several failing requests from each starting a
    // refresh.
    if (!_tokenRefreshing) {
        platform::spawn(tokenRefreshInit(), _log, QStringLiteral("token refresh"));
    }
    _log.debug(QStringLiteral("error performing %1 because tokenOk future returned false").arg(name));
    throw TokenRequestException();
}

// Throws instead of returning a placeholder, so no request is sent with a made-up id. Operations
// call it inside their request function, where the executor handles the failure.
std::int64_t Api::requireUserId() const {
    if (!_userId) {
        throw std::logic_error("no user id: nobody has signed in through this window");
    }
    return *_userId;
}

namespace api_detail {

// Rethrowing is the way to inspect an exception_ptr; the handler also matches the types derived
// from ApiException.
bool isApiException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException&) {
        return true;
    } catch (...) {
        return false;
    }
}

void logStarted(platform::Logger& log, const QString& name) {
    log.debug(QString(20, QLatin1Char('^')));
    log.debug(QStringLiteral("ApiExecutor '%1': Request initiated").arg(name));
}

void logCompleted(platform::Logger& log, const QString& name, bool error) {
    log.debug(QStringLiteral("ApiExecutor '%1': Request completed, error %2")
                  .arg(name, error ? QStringLiteral("true") : QStringLiteral("false")));
    log.debug(QString(20, QLatin1Char('-')));
}

void logFailure(platform::Logger& log, const QString& name, const std::exception_ptr& error) {
    // Exception texts here name methods, paths, records and keys, never values.
    log.error(
        QStringLiteral("ApiExecutor '%1': Exception %2, stack:").arg(name, platform::exceptionText(error)));
    // C++ keeps no trace of where an exception came from; its type is what there is.
    log.error(exceptionTypeName(error));
}

} // namespace api_detail

} // namespace talvano
