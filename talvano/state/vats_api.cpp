/*
 * Turns typed calls to the PBX's REST interface into HTTP requests and their answers into records.
 * Each method builds a RestRequest and passes it to fetch, which decodes on the calling side, or
 * to fetchList, which decodes on a worker; logout alone sends directly, as it has nothing to
 * decode. Before fetch, a record's reader is registered in _decoders. The requests share one
 * client, which create configures. The coroutines use the object again after they resume, so a
 * VatsApi must outlive the calls it has started.
 */
#include "talvano/state/vats_api.h"

#include "platform/async/on_worker.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace talvano {

namespace {

using platform::HttpMethod;
using platform::RestRequest;

RestRequest request(HttpMethod method, QString path) {
    RestRequest r;
    r.method = method;
    r.path = std::move(path);
    return r;
}

// The rest brings its own leading slash: id 42 with "/settings" gives "/user/42/settings".
QString userPath(std::int64_t id, const QString& rest) {
    return QStringLiteral("/user/") + QString::number(id) + rest;
}

// Keeps an absent value apart from zero: nullopt stays nullopt, while 0 becomes the text "0".
std::optional<QString> number(std::optional<std::int64_t> value) {
    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

// Ties T to its own fromJsonFactory, so T must provide that static function.
template <class T> void registerReader(platform::RestDecoders& decoders) {
    decoders.registerDecoder<T>([](const platform::Json& json) { return T::fromJsonFactory(json); });
}

} // namespace

VatsApi::VatsApi(platform::Logger& log, std::optional<QSslCertificate> extraCa,
                 platform::RestDecoders& decoders)
    : _client(log, std::move(extraCa)), _decoders(decoders) {}

// Builds the object and finishes the client's setup before anyone else holds the pointer, so no
// request can leave without the authenticator and the interceptors.
std::unique_ptr<VatsApi> VatsApi::create(platform::Logger& log, platform::TimerFactory* timers,
                                         std::optional<QSslCertificate> extraCa,
                                         platform::RestDecoders& decoders,
                                         platform::RestAuthenticator authenticator,
                                         std::vector<platform::RequestInterceptor> requestInterceptors,
                                         std::vector<platform::ResponseInterceptor> responseInterceptors,
                                         std::optional<int> timeoutSeconds) {
    auto api = std::make_unique<VatsApi>(log, std::move(extraCa), decoders);
    api->_client.setAuthenticator(std::move(authenticator));
    api->_client.addInterceptors(std::move(requestInterceptors), std::move(responseInterceptors));
    // A missing timeout is handed to the client as 0 seconds.
    api->_client.setTimeout(std::chrono::seconds(timeoutSeconds.value_or(0)));
    api->_client.setTimerFactory(timers);
    return api;
}

// Flattens a JSON record into form fields in the order the record yields them.
platform::RestFormBody VatsApi::formOf(const platform::Json& record) {
    platform::RestFormBody form;
    for (const auto& [key, value] : record.items()) {
        // Strings are taken as they are, because dump() would add quotes and escapes: "abc" must
        // arrive as abc. Other values use their JSON text, so 5 becomes "5" and true becomes
        // "true", and a nested object becomes its JSON in one field. Null fields are left out
        // altogether.
        if (value.is_string()) {
            form.fields.push_back({QString::fromStdString(key), value.get<QString>()});
        } else if (!value.is_null()) {
            form.fields.push_back({QString::fromStdString(key), QString::fromStdString(value.dump())});
        }
    }
    return form;
}

// Sends the request and decodes the answer where the coroutine resumes, which suits single
// records; long lists go through fetchList. An exception from the send reaches the caller through
// the task.
template <class T> QCoro::Task<std::optional<T>> VatsApi::fetch(RestRequest r) {
    auto sending = _client.send(std::move(r));
    const platform::RestResponse answer = co_await std::move(sending);
    co_return _decoders.decodeBody<T>(answer);
}

namespace {

// A list answer parsed and decoded on a worker (a domain's book of thousands of users takes
// longer than a frame); the UI thread only waits. The worker has readers of its own and shares
// nothing but the answer's text.
template <class Item> QCoro::Task<std::optional<std::vector<Item>>> decodeListOnWorker(QString text) {
    // The text is moved into the closure, so the worker does not depend on the frame of the
    // waiting coroutine.
    return platform::onWorker<std::optional<std::vector<Item>>>(
        [text = std::move(text)]() -> std::optional<std::vector<Item>> {
            platform::RestDecoders readers;
            // Only the item's reader is registered, although a vector of items is decoded; the
            // list is built from that one reader.
            registerReader<Item>(readers);
            // Decoding needs a RestResponse, so a fresh one is made with nothing but the text
            // filled in.
            platform::RestResponse answer;
            answer.text = text;
            return readers.decodeBody<std::vector<Item>>(answer);
        });
}

} // namespace

// Like fetch up to the answer, then hands over a copy of its text for decoding. It does not touch
// _decoders, which is why its callers register no reader there.
template <class Item> QCoro::Task<std::optional<std::vector<Item>>> VatsApi::fetchList(RestRequest r) {
    auto sending = _client.send(std::move(r));
    const platform::RestResponse answer = co_await std::move(sending);
    auto decoding = decodeListOnWorker<Item>(answer.text);
    co_return co_await std::move(decoding);
}

// The credentials travel as form fields in the body, not in the path or the query.
QCoro::Task<std::optional<pbxrest::AuthData>> VatsApi::auth(pbxrest::AuthPost_RequestBody body) {
    registerReader<pbxrest::AuthData>(_decoders);
    auto r = request(HttpMethod::post, QStringLiteral("/auth"));
    r.body = formOf(body.toJson());
    r.sensitive = true;
    return fetch<pbxrest::AuthData>(std::move(r));
}

// The same path as auth, but a GET without a body; the answer has the same record type.
QCoro::Task<std::optional<pbxrest::AuthData>> VatsApi::checkAuth() {
    registerReader<pbxrest::AuthData>(_decoders);
    auto r = request(HttpMethod::get, QStringLiteral("/auth"));
    r.sensitive = true;
    return fetch<pbxrest::AuthData>(std::move(r));
}

QCoro::Task<std::optional<bool>> VatsApi::logout() {
    auto r = request(HttpMethod::del, QStringLiteral("/auth"));
    r.sensitive = true;
    auto sending = _client.send(std::move(r));
    (void)co_await std::move(sending);
    // The answer's content is not looked at: true means that the send completed without throwing.
    // If it throws, the exception passes to the caller and no value is returned.
    co_return true;
}

QCoro::Task<std::optional<pbxrest::AuthData>> VatsApi::refreshToken(pbxrest::RefreshTokenRequest body) {
    registerReader<pbxrest::AuthData>(_decoders);
    auto r = request(HttpMethod::post, QStringLiteral("/auth/refresh_token"));
    r.body = formOf(body.toJson());
    r.sensitive = true;
    return fetch<pbxrest::AuthData>(std::move(r));
}

QCoro::Task<std::optional<pbxrest::DomainSettings>> VatsApi::getDomainSettings() {
    registerReader<pbxrest::DomainSettings>(_decoders);
    return fetch<pbxrest::DomainSettings>(request(HttpMethod::get, QStringLiteral("/domain/settings")));
}

QCoro::Task<std::optional<std::vector<pbxrest::AddressGroup>>> VatsApi::getDomainContacts() {
    return fetchList<pbxrest::AddressGroup>(request(HttpMethod::get, QStringLiteral("/domain/contacts")));
}

QCoro::Task<std::optional<std::vector<pbxrest::ContactUsersGroup>>>
VatsApi::getDomainContactsUsers(QString domain) {
    auto r = request(HttpMethod::get, QStringLiteral("/domain/contacts/users"));
    // The domain goes into the query rather than the path, so it needs no pathSegment treatment.
    r.query = {{QStringLiteral("domain"), domain}};
    return fetchList<pbxrest::ContactUsersGroup>(std::move(r));
}

QCoro::Task<std::optional<std::vector<pbxrest::AddressGroup>>> VatsApi::getUserContacts(std::int64_t id) {
    return fetchList<pbxrest::AddressGroup>(
        request(HttpMethod::get, userPath(id, QStringLiteral("/contacts"))));
}

QCoro::Task<std::optional<pbxrest::User>> VatsApi::getUserSettings(std::int64_t id) {
    registerReader<pbxrest::User>(_decoders);
    auto r = request(HttpMethod::get, userPath(id, QStringLiteral("/settings")));
    r.sensitive = true;
    return fetch<pbxrest::User>(std::move(r));
}

QCoro::Task<std::optional<pbxrest::CallHistoryResultSet>>
VatsApi::getUserCallHistory(std::int64_t id, std::optional<pbxrest::UserIdCallHistoryGetDirection> direction,
                            std::optional<QString> dateStart, std::optional<QString> dateEnd,
                            std::optional<QString> search,
                            std::optional<pbxrest::UserIdCallHistoryGetStatus> status,
                            std::optional<std::int64_t> offset, std::optional<std::int64_t> pageSize) {
    registerReader<pbxrest::CallHistoryResultSet>(_decoders);
    auto r = request(HttpMethod::get, userPath(id, QStringLiteral("/call_history")));
    // All seven filters are listed on every call, and those the caller left out are nullopt. An
    // offset of 0 is a real value here and is passed as "0".
    r.query = {{QStringLiteral("direction"), pbxrest::queryWireValue(direction)},
               {QStringLiteral("dateStart"), std::move(dateStart)},
               {QStringLiteral("dateEnd"), std::move(dateEnd)},
               {QStringLiteral("search"), std::move(search)},
               {QStringLiteral("status"), pbxrest::queryWireValue(status)},
               {QStringLiteral("offset"), number(offset)},
               {QStringLiteral("pageSize"), number(pageSize)}};
    return fetch<pbxrest::CallHistoryResultSet>(std::move(r));
}

QCoro::Task<std::optional<pbxrest::FileData>>
VatsApi::downloadUserCallRecord(std::int64_t id, QString callId,
                                std::optional<pbxrest::UserIdCallHistoryCallIdRecordGetFormat> format) {
    registerReader<pbxrest::FileData>(_decoders);
    // The id comes from the PBX: one segment, whatever it holds.
    auto r = request(HttpMethod::get,
                     userPath(id, QStringLiteral("/call_history/") + RestRequest::pathSegment(callId) +
                                      QStringLiteral("/record")));
    // Tells the client that the path is already encoded, as pathSegment has been applied to the
    // id.
    r.pathEncoded = true;
    r.query = {{QStringLiteral("format"), pbxrest::queryWireValue(format)}};
    r.sensitive = true;
    return fetch<pbxrest::FileData>(std::move(r));
}

QCoro::Task<std::optional<platform::Json>>
VatsApi::getDomainToolsIframeUrl(std::optional<pbxrest::DomainToolsIframeUrlGetTool> tool) {
    auto r = request(HttpMethod::get, QStringLiteral("/domain/tools/iframe_url"));
    r.query = {{QStringLiteral("tool"), pbxrest::queryWireValue(tool)}};
    // The result stays plain JSON, so there is no record type whose reader would have to be
    // registered first.
    return fetch<platform::Json>(std::move(r));
}

} // namespace talvano
