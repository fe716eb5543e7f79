#pragma once

#include "platform/rest/rest_request.h"
#include "platform/rest/rest_response.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace platform {

// Changes a request before it is sent (base URL, credentials, logging). Runs
// again for a request that is resent after a 401.
using RequestInterceptor = std::function<RestRequest(RestRequest)>;

// Changes or checks an answer; may throw to fail the request.
using ResponseInterceptor = std::function<RestResponse(RestResponse)>;

// Asked once per send when the answer is 401, with the request as sent and the
// raw answer, before any response interceptor. A returned request goes through
// the request interceptors and is sent once more; its answer is final.
using RestAuthenticator =
    std::function<QCoro::Task<std::optional<RestRequest>>(RestRequest sent, RestResponse answer)>;

} // namespace platform
