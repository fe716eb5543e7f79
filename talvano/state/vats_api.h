#pragma once

#include "pbxrest/vats_api/models.h"
#include "platform/log/logger.h"
#include "platform/rest/rest_client.h"
#include "platform/rest/rest_decoders.h"

#include <QCoroTask>
#include <QSslCertificate>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace talvano {

// The PBX web API client: one operation per endpoint. Each registers the reader of
// its result, sends the request through the client (interceptors, 401 handler,
// response check) and decodes the answer; nothing when the body is empty.
class VatsApi {
public:
    VatsApi(platform::Logger& log, std::optional<QSslCertificate> extraCa, platform::RestDecoders& decoders);

    // `timers` runs the request time-out (the instance's factory).
    static std::unique_ptr<VatsApi> create(platform::Logger& log, platform::TimerFactory* timers,
                                           std::optional<QSslCertificate> extraCa,
                                           platform::RestDecoders& decoders,
                                           platform::RestAuthenticator authenticator,
                                           std::vector<platform::RequestInterceptor> requestInterceptors,
                                           std::vector<platform::ResponseInterceptor> responseInterceptors,
                                           std::optional<int> timeoutSeconds);

    platform::RestClient& client() { return _client; }

    QCoro::Task<std::optional<pbxrest::AuthData>> auth(pbxrest::AuthPost_RequestBody body);
    QCoro::Task<std::optional<pbxrest::AuthData>> checkAuth();
    // Any 200 answer, also an empty one, is a success.
    QCoro::Task<std::optional<bool>> logout();
    QCoro::Task<std::optional<pbxrest::AuthData>> refreshToken(pbxrest::RefreshTokenRequest body);
    QCoro::Task<std::optional<pbxrest::DomainSettings>> getDomainSettings();
    QCoro::Task<std::optional<std::vector<pbxrest::AddressGroup>>> getDomainContacts();
    QCoro::Task<std::optional<std::vector<pbxrest::ContactUsersGroup>>>
    getDomainContactsUsers(QString domain);
    QCoro::Task<std::optional<std::vector<pbxrest::AddressGroup>>> getUserContacts(std::int64_t id);
    QCoro::Task<std::optional<pbxrest::User>> getUserSettings(std::int64_t id);
    QCoro::Task<std::optional<pbxrest::CallHistoryResultSet>>
    getUserCallHistory(std::int64_t id, std::optional<pbxrest::UserIdCallHistoryGetDirection> direction,
                       std::optional<QString> dateStart, std::optional<QString> dateEnd,
                       std::optional<QString> search,
                       std::optional<pbxrest::UserIdCallHistoryGetStatus> status,
                       std::optional<std::int64_t> offset, std::optional<std::int64_t> pageSize);
    QCoro::Task<std::optional<pbxrest::FileData>>
    downloadUserCallRecord(std::int64_t id, QString callId,
                           std::optional<pbxrest::UserIdCallHistoryCallIdRecordGetFormat> format);
    QCoro::Task<std::optional<platform::Json>>
    getDomainToolsIframeUrl(std::optional<pbxrest::DomainToolsIframeUrlGetTool> tool);

    // The form of a body record: its JSON keys in order, absent values left out.
    static platform::RestFormBody formOf(const platform::Json& record);

private:
    template <class T> QCoro::Task<std::optional<T>> fetch(platform::RestRequest request);
    // A list answer, decoded off the UI thread.
    template <class Item>
    QCoro::Task<std::optional<std::vector<Item>>> fetchList(platform::RestRequest request);

    platform::RestClient _client;
    platform::RestDecoders& _decoders;
};

} // namespace talvano
