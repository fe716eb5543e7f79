/*
 * Carries method calls from a channel to the handler registered in the hub and turns whatever
 * happens into a MethodOutcome. An invocation goes through call(), which hops through the event
 * loop, looks up the handler, awaits it through answer() and hops again before replying.
 * callOrThrow() adds a last step that turns error and "not implemented" outcomes into exceptions.
 */
#include "platform/channels/method_channel.h"

#include "platform/channels/channel_hub.h"
#include "platform/channels/missing_plugin_exception.h"
#include "platform/channels/platform_exception.h"
#include "platform/channels/plugin_registrar.h"
#include "platform/channels/queued_resume.h"

#include <exception>
#include <utility>

namespace platform {

namespace {

// The handler is held by value here: a coroutine lambda's captures live in
// the function object, which must outlast the task it returned.
QCoro::Task<MethodOutcome> answer(ChannelHub::MethodHandler handler, nlohmann::ordered_json arguments) {
    // The await has to be inside the try: a handler can throw when called or later, when its task
    // is resumed, and both end in the same catches.
    try {
        // Named first (platform/async/await_rules.h).
        auto answering = handler(std::move(arguments));
        co_return co_await std::move(answering);
    } catch (const PlatformException& e) {
        co_return MethodOutcome::error(e.error());
    } catch (const MissingPluginException&) {
        co_return MethodOutcome::notImplemented();
    } catch (const std::exception& e) {
        co_return MethodOutcome::error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    } catch (...) {
        co_return MethodOutcome::error(QStringLiteral("error"), QStringLiteral("the method handler failed"));
    }
}

// Parameters are taken by value because the coroutine outlives the caller's expression, and
// references could dangle after the first suspension.
QCoro::Task<MethodOutcome> call(std::weak_ptr<ChannelHub> weakHub, QString channel, QString method,
                                nlohmann::ordered_json arguments) {
    // A QCoro task starts running at once, so without this hop the handler would run inside
    // invokeMethod.
    co_await queuedResume();
    ChannelHub::MethodHandler handler;
    // Looked up after the hop, so a handler set or removed in the meantime counts. The lock ends
    // with this block and does not keep the hub alive while the handler works.
    if (const auto hub = weakHub.lock()) {
        handler = hub->methodHandler(channel, method);
    }
    // No co_await inside a conditional expression (platform/async/await_rules.h).
    MethodOutcome outcome = MethodOutcome::notImplemented();
    if (handler) {
        auto answering = answer(std::move(handler), std::move(arguments));
        outcome = co_await std::move(answering);
    }
    // A handler that answered at once still answers through the event loop.
    co_await queuedResume();
    co_return outcome;
}

QCoro::Task<nlohmann::ordered_json> callOrThrow(std::weak_ptr<ChannelHub> weakHub, QString channel,
                                                QString method, nlohmann::ordered_json arguments) {
    // The names are copied, not moved, because the exception below still needs them.
    auto calling = call(std::move(weakHub), channel, method, std::move(arguments));
    MethodOutcome outcome = co_await std::move(calling);
    if (outcome.isError()) {
        throw PlatformException(outcome.platformError());
    }
    if (outcome.isNotImplemented()) {
        throw MissingPluginException(method, channel);
    }
    co_return outcome.value();
}

} // namespace

MethodChannel::MethodChannel(QString name, const PluginRegistrar& registrar)
    : _name(std::move(name)), _hub(registrar.hub()) {}

QCoro::Task<MethodOutcome> MethodChannel::invokeMethod(QString method,
                                                       nlohmann::ordered_json arguments) const {
    // The task gets its own copies of the hub pointer and name, so this MethodChannel may be
    // destroyed before the reply arrives.
    return call(_hub, _name, std::move(method), std::move(arguments));
}

QCoro::Task<nlohmann::ordered_json>
MethodChannel::invokeMethodOrThrow(QString method, nlohmann::ordered_json arguments) const {
    return callOrThrow(_hub, _name, std::move(method), std::move(arguments));
}

void MethodChannel::setMethodHandler(const QString& method, Handler handler) const {
    if (const auto hub = _hub.lock()) {
        hub->setMethodHandler(_name, method, std::move(handler));
    }
}

void MethodChannel::removeMethodHandlers() const {
    if (const auto hub = _hub.lock()) {
        hub->removeMethodHandlers(_name);
    }
}

} // namespace platform
