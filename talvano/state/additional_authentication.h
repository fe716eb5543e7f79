#pragma once

#include "platform/rest/rest_request.h"
#include "platform/rest/rest_response.h"

#include <QCoroTask>

#include <optional>

namespace talvano {

class Api;

// The PBX client's 401 handler: refreshes the token and, when that worked, has the
// request sent once more (its interceptors then put in the new token). The run time
// asks it at most once per request, so a resent request is never resent again.
// Outside the main window a 401 fails the request with TokenRequestException.
class AdditionalAuthentication {
public:
    explicit AdditionalAuthentication(Api& api) : _api(api) {}

    QCoro::Task<std::optional<platform::RestRequest>> authenticate(platform::RestRequest request,
                                                                   platform::RestResponse response);

private:
    Api& _api;
};

} // namespace talvano
