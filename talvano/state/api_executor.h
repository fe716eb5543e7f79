#pragma once

// The body of Api::executor and what it needs. Private to the sources that implement requests
// (api.cpp, api_endpoints.cpp, api_refresh.cpp); callers of the Api include only api.h.

#include "pbxrest/vats_api/models.h"
#include "pbxrest/zendra_api/zendra_models.h"
#include "platform/async/spawn.h"
#include "platform/log/logger.h"
#include "platform/rest/cookie_jar.h"
#include "platform/rest/rest_decoders.h"
#include "platform/state/state.h"
#include "talvano/exceptions/api_exceptions.h"
#include "talvano/models/authorization_data.h"
#include "talvano/state/additional_authentication.h"
#include "talvano/state/api.h"
#include "talvano/state/token_ok_gate.h"
#include "talvano/state/vats_api.h"
#include "talvano/state/zendra_api.h"

#include <exception>
#include <stdexcept>

namespace talvano {

struct Api::Transport {
    platform::RestDecoders generatedMapping;
    platform::CookieJar cookies;
};

namespace api_detail {

bool isApiException(const std::exception_ptr& error);
void logStarted(platform::Logger& log, const QString& name);
void logCompleted(platform::Logger& log, const QString& name, bool error);
void logFailure(platform::Logger& log, const QString& name, const std::exception_ptr& error);

} // namespace api_detail

template <class T>
QCoro::Task<T> Api::executor(std::function<QCoro::Task<std::optional<T>>()> request, QString name,
                             TokenWait tokenWait) {
    // Kept in the frame: the Api may go while this request runs.
    platform::Logger* log = &_log;
    const auto alive = _alive;
    const auto refAlive = _refAlive;
    api_detail::logStarted(*log, name);
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        if (tokenWait == TokenWait::wait && name != QLatin1String("refreshToken")) {
            auto waiting = waitForToken(name);
            co_await std::move(waiting);
        }
        if (!*alive || !*refAlive) {
            throw std::runtime_error("the API was closed");
        }
        auto sending = request();
        result = co_await std::move(sending);
        if (!result) {
            throw std::runtime_error("the answer has no body");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        // The Api, and with it its log, went while this ran.
        if (failure) {
            throw RequestInternalError();
        }
        co_return std::move(*result);
    }
    if (failure) {
        const bool apiKind = api_detail::isApiException(failure);
        if (!apiKind) {
            api_detail::logFailure(*log, name, failure);
        }
        api_detail::logCompleted(*log, name, true);
        if (apiKind) {
            std::rethrow_exception(failure);
        }
        throw RequestInternalError();
    }
    api_detail::logCompleted(*log, name, false);
    co_return std::move(*result);
}

} // namespace talvano
