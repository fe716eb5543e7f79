#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/state/interface_state_holders.h"

#include <QSslCertificate>
#include <QString>

#include <memory>
#include <optional>

namespace talvano {

class Api;

// Connection timeout of both clients in seconds; none: no limit.
inline const platform::StateProvider<std::optional<int>> apiTimoutProvider{
    "apiTimoutProvider", [](platform::Ref&) { return std::optional<int>(15); }};

// One more certificate authority both clients trust besides the system's; none in the
// application. Tests and the demo set the fake PBX's authority here. Certificates are
// always checked.
inline const platform::Provider<std::optional<QSslCertificate>> apiTrustedCaProvider{
    "apiTrustedCaProvider", [](platform::Ref&) { return std::optional<QSslCertificate>(); }};

std::shared_ptr<Api> makeApi(platform::Ref& ref);

// The instance's one Api, made on first use.
inline const platform::Provider<std::shared_ptr<Api>> apiProvider{"apiProvider", makeApi};

// The base URL of every PBX request.
inline const platform::Provider<QString> vatsApiEndpointProvider{
    "vatsApiEndpointProvider", [](platform::Ref& ref) {
        return QStringLiteral("https://") + ref.watch(endpointProvider) + QStringLiteral("/webapi");
    }};

} // namespace talvano

PLATFORM_STATE_EXTERN(std::shared_ptr<talvano::Api>);
