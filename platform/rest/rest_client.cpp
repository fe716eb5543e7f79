/*
 * Runs HTTP exchanges as coroutines and turns Qt's replies into a RestResponse or a RestError.
 * send() applies the request interceptors, awaits transmit(), lets the authenticator answer a 401
 * with a new request and ends with the response interceptors. transmit() builds the Qt request,
 * watches for time-out, cancellation and TLS problems, and decodes the body. Concurrent calls
 * share _running, the replies to abort, and _alive, a flag that can outlive the client: code
 * resumed after an await must test it before it touches a member.
 */
#include "platform/rest/rest_client.h"

#include "platform/rest/rest_charset.h"
#include "platform/rest/rest_error.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

namespace platform {

namespace {

struct ReplyDeleter {
    // Deletion is left to the event loop, because the frame can end inside one of the reply's own
    // signals, where deleting at once would destroy the object while Qt still uses it.
    void operator()(QNetworkReply* reply) const {
        if (reply) {
            reply->deleteLater();
        }
    }
};

// Errors after which the reply still carries a complete HTTP answer.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    // Qt turns statuses into error codes: 404 becomes ContentNotFoundError (203), 500
    // InternalServerError (401) and 400 ProtocolInvalidOperationError (302), which lies outside
    // both ranges. Connection and proxy errors are below 200 and give false.
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 200 && code < 300) ||
           error == QNetworkReply::ProtocolInvalidOperationError || (code >= 400 && code < 500);
}

} // namespace

RestClient::RestClient(Logger& log, std::optional<QSslCertificate> extraCaCertificate, QObject* parent)
    : QObject(parent), _log(log) {
    if (extraCaCertificate && extraCaCertificate->isNull()) {
        _log.debug(QStringLiteral("rest client: the extra CA certificate is empty and is not used"));
    } else {
        _extraCa = std::move(extraCaCertificate);
    }
}

// Made at the first request: loading the TLS library and the trusted authorities is start-up
// work that can wait.
QNetworkAccessManager& RestClient::network() {
    if (!_network) {
        _network = new QNetworkAccessManager(this);
        _network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *_network;
}

// Built at the first call and reused afterwards. The extra authority is appended to the default
// list, so it adds to the system's authorities and does not replace them.
const QSslConfiguration& RestClient::ssl() {
    if (!_ssl) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (_extraCa) {
            auto cas = ssl.caCertificates();
            cas.append(*_extraCa);
            ssl.setCaCertificates(cas);
        }
        _ssl = std::move(ssl);
    }
    return *_ssl;
}

RestClient::~RestClient() {
    *_alive = false;
    // abort() can resume waiting frames at once. They have to find _alive already false, so that
    // they throw and leave the members alone. The loop runs over a copy, so a change to _running
    // cannot upset it.
    const auto running = _running;
    for (QNetworkReply* reply : running) {
        reply->abort();
    }
}

void RestClient::abortAll() {
    _timers = nullptr;
    // A frame resumed by abort() removes its reply from _running, which would break a loop over
    // the set itself.
    const auto running = _running;
    for (QNetworkReply* reply : running) {
        reply->abort();
    }
}

void RestClient::addRequestInterceptor(RequestInterceptor interceptor) {
    _requestInterceptors.push_back(std::move(interceptor));
}

void RestClient::addResponseInterceptor(ResponseInterceptor interceptor) {
    _responseInterceptors.push_back(std::move(interceptor));
}

void RestClient::addInterceptors(std::vector<RequestInterceptor> requestInterceptors,
                                 std::vector<ResponseInterceptor> responseInterceptors) {
    for (auto& interceptor : requestInterceptors) {
        addRequestInterceptor(std::move(interceptor));
    }
    for (auto& interceptor : responseInterceptors) {
        addResponseInterceptor(std::move(interceptor));
    }
}

void RestClient::setAuthenticator(RestAuthenticator authenticator) {
    _authenticator = std::move(authenticator);
}

RestRequest RestClient::intercept(RestRequest request, const std::vector<RequestInterceptor>& chain) const {
    for (const auto& interceptor : chain) {
        request = interceptor(std::move(request));
    }
    return request;
}

QCoro::Task<RestResponse> RestClient::send(RestRequest request) {
    // Copies, so a chain changed while this request runs does not apply halfway.
    const auto requestChain = _requestInterceptors;
    const auto responseChain = _responseInterceptors;
    const auto authenticator = _authenticator;
    const auto alive = _alive;
    const auto scope = CancelScope::current(); // taken before the first suspension

    RestRequest prepared = intercept(std::move(request), requestChain);
    // Named first (platform/async/await_rules.h).
    auto sending = transmit(prepared, scope);
    RestResponse response = co_await std::move(sending);
    if (response.status == 401 && authenticator) {
        auto asking = authenticator(prepared, response);
        std::optional<RestRequest> again = co_await std::move(asking);
        // The client may be gone by the time the authenticator has answered. intercept() and
        // transmit() need it; the copies above do not.
        if (!*alive) {
            throw RestError(RestErrorKind::cancelled,
                            QStringLiteral("%1: client closed").arg(prepared.describe()));
        }
        if (again) {
            // The new request passes the whole request chain again, so one derived from prepared
            // has been through it twice. A second 401 does not reach the authenticator, and when
            // it gives no new request the first 401 stands as the answer.
            prepared = intercept(std::move(*again), requestChain);
            auto resending = transmit(prepared, scope);
            response = co_await std::move(resending);
        }
    }
    for (const auto& interceptor : responseChain) {
        response = interceptor(std::move(response));
    }
    co_return response;
}

QCoro::Task<RestResponse> RestClient::transmit(RestRequest request, std::shared_ptr<CancelScope> scope) {
    // Taken now, since request is moved into the response before the last use of this text.
    const QString what = request.describe();
    const QUrl url = request.url();
    const QByteArray body = request.encodedBody();

    QNetworkRequest wire(url);
    wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    wire.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    wire.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    wire.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    wire.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    wire.setSslConfiguration(ssl());
    // setRawHeader() replaces an earlier value, so fields of the same name are joined first:
    // values a and b go out as "a, b". names holds the lower-cased names already written.
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers.entries()) {
        if (!names.contains(name.toLower())) {
            names.append(name.toLower());
            wire.setRawHeader(name, request.headers.values(name).join(", "));
        }
    }
    if (request.hasBody() && !request.headers.contains("Content-Type")) {
        wire.setRawHeader("Content-Type", request.bodyContentType());
    }

    QNetworkReply* raw = nullptr;
    switch (request.method) {
    case HttpMethod::get:
        raw = network().get(wire);
        break;
    case HttpMethod::post:
        raw = network().post(wire, body);
        break;
    case HttpMethod::put:
        raw = network().put(wire, body);
        break;
    case HttpMethod::del:
        // deleteResource() takes no body, so a DELETE that has one goes out as a custom request.
        raw = request.hasBody() ? network().sendCustomRequest(wire, "DELETE", body)
                                : network().deleteResource(wire);
        break;
    case HttpMethod::head:
        raw = network().head(wire);
        break;
    case HttpMethod::patch:
        raw = network().sendCustomRequest(wire, "PATCH", body);
        break;
    }
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    _running.insert(raw);
    // The reply's handlers point into this frame and the client lists the reply; both end with
    // the frame, also when the frame goes while the reply still runs (it is deleted only later).
    struct ReplyEnd {
        RestClient* client;
        std::shared_ptr<bool> alive;
        QNetworkReply* raw;
        ~ReplyEnd() {
            // Disconnecting comes first, so that the abort() below cannot call handlers whose
            // captured locals are gone. On a finished reply abort() does nothing.
            QObject::disconnect(raw, nullptr, nullptr, nullptr);
            if (*alive) {
                client->_running.remove(raw);
            }
            raw->abort();
        }
    } const ending{this, _alive, raw};
    const auto stop = scope ? scope->onCancel([raw] { raw->abort(); }) : CancelScope::Registration{};

    bool timedOut = false;
    QStringList tlsProblems;
    // A deadline given in seconds must not fire early: Qt's default coarse timers may.
    QTimer deadline;
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setSingleShot(true);
    Timer factoryDeadline;
    if (_timeout.count() > 0) {
        const auto expire = [&timedOut, raw] {
            // Set before abort(), which can resume the frame at once; there the flag tells a
            // time-out from a cancellation.
            timedOut = true;
            raw->abort();
        };
        // Starts the full time-out afresh: with 15000 ms, progress after 14000 ms moves the
        // deadline to 29000 ms.
        const auto restart = [this, &deadline, &factoryDeadline, expire] {
            if (_timers) {
                factoryDeadline = _timers->oneShot(_timeout, expire);
            } else {
                deadline.start();
            }
        };
        if (!_timers) {
            deadline.setInterval(_timeout);
            connect(&deadline, &QTimer::timeout, raw, expire);
        }
        // Progress either way restarts the clock: a slow but moving transfer is fine.
        connect(raw, &QNetworkReply::downloadProgress, raw, restart);
        connect(raw, &QNetworkReply::uploadProgress, raw, restart);
        restart();
    }
    // Only collects texts for the error below. Nothing here calls ignoreSslErrors(), so Qt still
    // fails the handshake.
    connect(raw, &QNetworkReply::sslErrors, raw, [&tlsProblems](const QList<QSslError>& errors) {
        for (const auto& e : errors) {
            tlsProblems.append(e.errorString());
        }
    });

    // A copy in the frame, because the member cannot be read once the client is destroyed.
    const auto alive = _alive;
    co_await raw;
    deadline.stop();
    factoryDeadline.cancel();
    if (!*alive) {
        throw RestError(RestErrorKind::cancelled, QStringLiteral("%1: client closed").arg(what));
    }
    _running.remove(raw);

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Has to come before the general error branch: expire ends the reply through abort(), which Qt
    // reports as OperationCanceledError, so a time-out would pass for a cancellation.
    if (timedOut) {
        _log.debug(QStringLiteral("%1 failed: no answer within %2 ms").arg(what).arg(_timeout.count()));
        throw RestError(RestErrorKind::timeout,
                        QStringLiteral("%1: no answer within %2 ms").arg(what).arg(_timeout.count()));
    }
    // A status alone is not enough: when the connection breaks after the headers, the status is
    // there but the body is cut short, and only the error code shows it.
    if (!statusAttribute.isValid() || !isHttpStatusError(error)) {
        const bool tls = !tlsProblems.isEmpty() || error == QNetworkReply::SslHandshakeFailedError;
        const QString cause =
            tlsProblems.isEmpty() ? reply->errorString() : tlsProblems.join(QStringLiteral("; "));
        // Qt's error texts can carry the whole URL; keep only method and path.
        QString safeCause = cause;
        // Both spellings are replaced, since toDisplayString() leaves out a password that
        // toString() keeps.
        safeCause.replace(url.toString(), url.path());
        safeCause.replace(url.toDisplayString(), url.path());
        _log.debug(QStringLiteral("%1 failed: %2").arg(what, safeCause));
        if (error == QNetworkReply::OperationCanceledError && !tls) {
            throw RestError(RestErrorKind::cancelled, QStringLiteral("%1: cancelled").arg(what));
        }
        throw RestError(tls ? RestErrorKind::tls : RestErrorKind::network,
                        QStringLiteral("%1: %2").arg(what, safeCause));
    }

    RestResponse response;
    response.status = statusAttribute.toInt();
    response.url = url;
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        // Qt joins repeated Set-Cookie fields with new lines; give each its own entry.
        if (RestHeaders::sameName(name, "Set-Cookie")) {
            // CookieJar::store() drops a value that holds a line break, so two cookies left joined
            // in one entry would both be lost there.
            for (const auto& one : value.split('\n')) {
                if (!one.trimmed().isEmpty()) {
                    response.headers.add(name, one.trimmed());
                }
            }
        } else {
            response.headers.add(name, value);
        }
    }
    response.body = reply->readAll();
    response.request = std::move(request);
    // Decoding runs for any status, so malformed text turns even a 404 into an error. It is thrown
    // again with the same kind and with the request named in front.
    try {
        response.text = RestCharset::decode(response.body, response.contentType());
    } catch (const RestError& e) {
        _log.debug(QStringLiteral("%1 answered %2: %3")
                       .arg(what)
                       .arg(response.status)
                       .arg(QString::fromUtf8(e.what())));
        throw RestError(e.kind(), QStringLiteral("%1: %2").arg(what, QString::fromUtf8(e.what())));
    }
    co_return response;
}

} // namespace platform
