#pragma once

#include "parlokit/providers/renderer_state_notifier.h"
#include "parlokit/providers/video_ref_notifier.h"

#include "platform/channels/plugin_registrar.h"
#include "platform/state/state.h"

#include <QString>

namespace parlokit {

// The instance's plug-in registrar (the channel "parlokit" and the textures); none unless the
// instance overrides it, and then every texture call fails as a missing plug-in.
extern const platform::Provider<const platform::PluginRegistrar*> pluginRegistrarProvider;

// The engine's renderers and the video listener; needs the engine client.
extern const platform::NotifierProvider<VideoRefNotifier> appVideoStateProvider;

// One holder per renderer id, made on first read and kept for the process.
extern const platform::NotifierProviderFamily<RendererStateNotifier, QString> rendererControllerProvider;

// Whether the engine captures from the device, by device name.
extern const platform::StateProviderFamily<bool, QString> isVideoDeviceCapturingProvider;

} // namespace parlokit
