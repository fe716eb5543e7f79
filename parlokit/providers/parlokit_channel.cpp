/*
 * Wraps the texture plug-in's two methods as coroutines over a channel the caller obtains first
 * from the registrar.
 */
#include "parlokit/providers/parlokit_channel.h"

#include "parlokit/bindings/native_errors.h"

#include "platform/channels/missing_plugin_exception.h"

namespace parlokit {

platform::MethodChannel parlokitChannel(const platform::PluginRegistrar* registrar) {
    if (!registrar) {
        throw platform::MissingPluginException(QStringLiteral("no plug-in registrar for \"parlokit\""));
    }
    return registrar->methodChannel(QStringLiteral("parlokit"));
}

// Both parameters are taken by value, so the coroutine owns them while it is suspended.
QCoro::Task<int64_t> rendererRegisterTexture(platform::MethodChannel channel, QString rendererId) {
    auto calling =
        channel.invokeMethodOrThrow(QStringLiteral("RendererRegisterTexture"), rendererId.toStdString());
    const nlohmann::ordered_json reply = co_await std::move(calling);
    // Checked before the conversion, because get would silently cut a fraction: 5 passes, while
    // 5.7 or "5" fails here.
    if (!reply.is_number_integer()) {
        throw TypeError("RendererRegisterTexture: the texture id is not an integer");
    }
    co_return reply.get<int64_t>();
}

// The reply is dropped but still awaited, so an error answer reaches the caller as an exception.
QCoro::Task<void> rendererUnregisterTexture(platform::MethodChannel channel, QString rendererId) {
    auto calling =
        channel.invokeMethodOrThrow(QStringLiteral("RendererUnregisterTexture"), rendererId.toStdString());
    (void)co_await std::move(calling);
}

} // namespace parlokit
