#pragma once

#include "platform/channels/method_channel.h"
#include "platform/channels/plugin_registrar.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>

namespace parlokit {

// The method channel "parlokit" of the video-texture plug-in, as the application calls it.

// The channel of the registrar; MissingPluginException when there is no registrar.
platform::MethodChannel parlokitChannel(const platform::PluginRegistrar* registrar);

// The id of the texture that shows the renderer; a reply that is not an integer fails with
// TypeError, an error answer with platform::PlatformException.
QCoro::Task<int64_t> rendererRegisterTexture(platform::MethodChannel channel, QString rendererId);
// Completes when the plug-in has replied; the reply is not used.
QCoro::Task<void> rendererUnregisterTexture(platform::MethodChannel channel, QString rendererId);

} // namespace parlokit
