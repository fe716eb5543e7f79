/*
 * Defines the providers of the video state, each as a name with the factory of its first value.
 * The registrar is null by default, a renderer's notifier is given the id it was asked for, and a
 * device's capture flag starts false until VideoRefNotifier sets it.
 */
#include "parlokit/providers/video_providers.h"

namespace parlokit {

const platform::Provider<const platform::PluginRegistrar*> pluginRegistrarProvider{
    "pluginRegistrarProvider", [](platform::Ref&) -> const platform::PluginRegistrar* { return nullptr; }};

const platform::NotifierProvider<VideoRefNotifier> appVideoStateProvider{
    "appVideoStateProvider", [](platform::Ref& ref) { return std::make_unique<VideoRefNotifier>(ref); }};

const platform::NotifierProviderFamily<RendererStateNotifier, QString> rendererControllerProvider{
    "rendererControllerProvider", [](platform::Ref& ref, const QString& rendererId) {
        return std::make_unique<RendererStateNotifier>(ref, rendererId);
    }};

const platform::StateProviderFamily<bool, QString> isVideoDeviceCapturingProvider{
    "isVideoDeviceCapturingProvider", [](platform::Ref&, const QString&) { return false; }};

} // namespace parlokit
