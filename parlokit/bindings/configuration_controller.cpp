/*
 * Hands each setting or query to one engine entry point and brings the answer back in Qt types.
 * Texts, maps and lists pass through readResult, plain numbers are returned directly, and the
 * setters give no answer. Audio devices are chosen by position: a caller finds an index in a
 * device list and passes it to a setter, so an index has meaning only for the list it was taken
 * from. getCurrentAudioDevicesIndex is the one method here with a check of its own.
 */
#include "parlokit/bindings/configuration_controller.h"

#include "parlokit/bindings/engine_call.h"
#include "parlokit/bindings/native_errors.h"

namespace parlokit {

using detail::readResult;

StringMap ConfigurationController::getAccountTemplate(const QString& accountType) {
    return readResult(
        PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getAccountTemplate__String, accountType));
}

QString ConfigurationController::addAccount(const StringMap& details, const QString& accountId) {
    return readResult(
        PARLOKIT_CALL(parlokit_bindings_ConfigurationController_addAccount__MapOf_String_to_String_String,
                      details, accountId));
}

void ConfigurationController::removeAccount(const QString& accountId) {
    PARLOKIT_CALL(parlokit_bindings_ConfigurationController_removeAccount__String, accountId);
}

QStringList ConfigurationController::getAccountList() {
    return readResult(PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getAccountList));
}

StringMap ConfigurationController::getAccountDetails(const QString& accountId) {
    return readResult(
        PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getAccountDetails__String, accountId));
}

void ConfigurationController::setAccountActive(const QString& accountId, bool active) {
    PARLOKIT_CALL(parlokit_bindings_ConfigurationController_setAccountActive__String_Boolean, accountId,
                  active);
}

void ConfigurationController::sendRegister(const QString& accountId, bool enable) {
    PARLOKIT_CALL(parlokit_bindings_ConfigurationController_sendRegister__String_Boolean, accountId, enable);
}

QString ConfigurationController::applicationProxy() {
    return readResult(PARLOKIT_CALL(parlokit_bindings_ConfigurationController_applicationProxy));
}

UIntList ConfigurationController::getCodecList() {
    return readResult(PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getCodecList));
}

StringMap ConfigurationController::getCodecDetails(const QString& accountId, uint32_t codecId) {
    return readResult(PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getCodecDetails__String_UInt,
                                    accountId, codecId));
}

// Takes ids of the type getCodecList returns; this method neither sorts them nor removes
// duplicates.
void ConfigurationController::setActiveCodecList(const QString& accountId, const UIntList& codecIds) {
    PARLOKIT_CALL(parlokit_bindings_ConfigurationController_setActiveCodecList__String_ListOf_UInt, accountId,
                  codecIds);
}

QStringList ConfigurationController::getAudioInputDeviceList() {
    return readResult(PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getAudioInputDeviceList));
}

QStringList ConfigurationController::getAudioOutputDeviceList() {
    return readResult(PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getAudioOutputDeviceList));
}

// The index comes back without a range check, so a negative one would reach the caller as it is;
// test it before passing it to setAudioInputDevice.
int ConfigurationController::getAudioInputDeviceIndex(const QString& device) {
    return PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getAudioInputDeviceIndex__String, device);
}

int ConfigurationController::getAudioOutputDeviceIndex(const QString& device) {
    return PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getAudioOutputDeviceIndex__String, device);
}

// The braces make the argument exactly an int32_t, matching Int in the entry name, and forbid
// narrowing: where int is wider than 32 bits this would fail to compile instead of cutting the
// value.
void ConfigurationController::setAudioInputDevice(int index) {
    PARLOKIT_CALL(parlokit_bindings_ConfigurationController_setAudioInputDevice__Int, int32_t{index});
}

void ConfigurationController::setAudioOutputDevice(int index) {
    PARLOKIT_CALL(parlokit_bindings_ConfigurationController_setAudioOutputDevice__Int, int32_t{index});
}

// The index counts in the output list, not the input list: getCurrentAudioDevicesIndex reports
// ringing at [2] as a position there.
void ConfigurationController::setAudioRingtoneDevice(int index) {
    PARLOKIT_CALL(parlokit_bindings_ConfigurationController_setAudioRingtoneDevice__Int, int32_t{index});
}

IntList ConfigurationController::getCurrentAudioDevicesIndex() {
    IntList indexes =
        readResult(PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getCurrentAudioDevicesIndex));
    // Callers read the three positions directly; a short list must not reach them.
    if (indexes.size() != 3)
        throw TypeError("The engine's current audio devices are not three indexes.");
    // Exactly three entries at this point, since two or four would have thrown, so [0] to [2]
    // exist. The values themselves are untested: 0, -1, 0 would come through as such.
    return indexes;
}

// The level is forwarded without clamping in this method, so 1.5 is not cut to 1.0.
void ConfigurationController::setVolume(const QString& device, double level) {
    PARLOKIT_CALL(parlokit_bindings_ConfigurationController_setVolume__String_Double, device, level);
}

QString ConfigurationController::getHomePath() {
    return readResult(PARLOKIT_CALL(parlokit_bindings_ConfigurationController_getHomePath));
}

// The result needs a 64-bit variable: kept in an unsigned 32-bit one, 4294967296 would turn into
// 0.
uint64_t ConfigurationController::sendTextMessage(const QString& accountId, const QString& to,
                                                  const StringMap& content) {
    return PARLOKIT_CALL(
        parlokit_bindings_ConfigurationController_sendTextMessage__String_String_MapOf_String_to_String,
        accountId, to, content);
}

} // namespace parlokit
