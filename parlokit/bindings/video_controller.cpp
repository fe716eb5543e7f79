/*
 * Forwards video device queries and changes to the engine, one entry per method. Queries pass the
 * outcome of PARLOKIT_CALL through readResult, which yields the application type; setters drop the
 * outcome. No state is kept here, so each query asks the engine again.
 */
#include "parlokit/bindings/video_controller.h"

#include "parlokit/bindings/engine_call.h"

namespace parlokit {

using detail::readResult;

QStringList VideoController::getDeviceList() {
    return readResult(PARLOKIT_CALL(parlokit_bindings_VideoController_getDeviceList));
}

QString VideoController::getDefaultDevice() {
    return readResult(PARLOKIT_CALL(parlokit_bindings_VideoController_getDefaultDevice));
}

void VideoController::setDefaultDevice(const QString& device) {
    PARLOKIT_CALL(parlokit_bindings_VideoController_setDefaultDevice__String, device);
}

CapabilitiesMap VideoController::getCapabilities(const QString& device) {
    return readResult(PARLOKIT_CALL(parlokit_bindings_VideoController_getCapabilities__String, device));
}

StringMap VideoController::getSettings(const QString& device) {
    return readResult(PARLOKIT_CALL(parlokit_bindings_VideoController_getSettings__String, device));
}

void VideoController::applySettings(const QString& device, const StringMap& settings) {
    // Device and settings must stay in this order, which the entry's suffix spells out as String,
    // then MapOf_String_to_String.
    PARLOKIT_CALL(parlokit_bindings_VideoController_applySettings__String_MapOf_String_to_String, device,
                  settings);
}

} // namespace parlokit
