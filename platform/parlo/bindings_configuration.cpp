// ConfigurationController entry points.
#include "platform/parlo/account_model.h"
#include "platform/parlo/bindings_guard.h"
#include "platform/parlo/presence_model.h"

using namespace platform::parlo;
using platform::parlo::bindings::guarded;
using platform::parlo::bindings::operation;
using platform::parlo::bindings::stringMap;
using platform::parlo::bindings::text;
using platform::parlo::bindings::uintList;
using json = nlohmann::json;

// The part of the symbol after the double underscore spells out the parameter types that follow q,
// here one String, so the name and the parameter list have to change together. The native map is
// built inside the operation body; a bad accountType handle or an exception gives a null pointer
// instead.
PARLO_EXPORT parlo_MapOf_String_to_String*
parlokit_bindings_ConfigurationController_getAccountTemplate__String(int32_t q, parlo_string* accountType) {
    // Taken outside the lambda because __func__ names the innermost function: inside, it would
    // give the call operator's name, and error messages would no longer tell which entry point
    // failed.
    const char* op = __func__;
    return guarded<parlo_MapOf_String_to_String*>(op, [&] {
        // type is a std::string of its own, so the JSON arguments and the lambda below no longer
        // depend on the caller's handle.
        auto type = text(accountType, op);
        // The label does two jobs: it is the name written to the journal and the key sipHandles is
        // asked about, so renaming it can change the route the call takes. It is independent of
        // the exported symbol.
        return operation("ConfigurationController.getAccountTemplate", q, {{"type", type}}, [&](Engine& e) {
            return NativeValues::stringMap(e.accounts().accountTemplate(type));
        });
    });
}

PARLO_EXPORT parlo_string*
parlokit_bindings_ConfigurationController_addAccount__MapOf_String_to_String_String(
    int32_t q, parlo_MapOf_String_to_String* details, parlo_string* accountId) {
    const char* op = __func__;
    return guarded<parlo_string*>(op, [&] {
        // Handles are decoded in parameter order and the first bad one ends the call, so with both
        // unusable only details is reported.
        auto map = stringMap(details, op);
        auto id = text(accountId, op);
        // The arguments exist twice: map and id are copied into the JSON, while the lambda refers
        // to the originals. Capturing by reference works because operation is finished with the
        // body when it returns.
        return operation("ConfigurationController.addAccount", q, {{"details", map}, {"accountId", id}},
                         [&](Engine& e) { return NativeValues::text(e.accounts().add(map, id)); });
    });
}

PARLO_EXPORT void parlokit_bindings_ConfigurationController_removeAccount__String(int32_t q,
                                                                                  parlo_string* accountId) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto id = text(accountId, op);
        // remove is called as a statement, so the lambda yields void whatever remove returns, and
        // on the SIP route the answer is dropped too. The caller gets no sign of a failure, since
        // a void entry point has no zero value to return.
        operation("ConfigurationController.removeAccount", q, {{"accountId", id}},
                  [&](Engine& e) { e.accounts().remove(id); });
    });
}

PARLO_EXPORT parlo_ListOf_String* parlokit_bindings_ConfigurationController_getAccountList(int32_t q) {
    return guarded<parlo_ListOf_String*>(__func__, [&] {
        // json::object() keeps the arguments a JSON object even without entries; plain braces
        // would produce JSON null, a different type for the code that receives them.
        return operation("ConfigurationController.getAccountList", q, json::object(),
                         [&](Engine& e) { return NativeValues::stringList(e.accounts().list()); });
    });
}

PARLO_EXPORT parlo_MapOf_String_to_String*
parlokit_bindings_ConfigurationController_getAccountDetails__String(int32_t q, parlo_string* accountId) {
    const char* op = __func__;
    return guarded<parlo_MapOf_String_to_String*>(op, [&] {
        auto id = text(accountId, op);
        // The conversion sits inside the body so that it runs under the engine lock, with no gap
        // between reading the details and copying them into a native map.
        return operation("ConfigurationController.getAccountDetails", q, {{"accountId", id}},
                         [&](Engine& e) { return NativeValues::stringMap(e.accounts().details(id)); });
    });
}

PARLO_EXPORT void
parlokit_bindings_ConfigurationController_setAccountActive__String_Boolean(int32_t q, parlo_string* accountId,
                                                                           uint8_t active) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto id = text(accountId, op);
        // active arrives as a byte, and the comparison makes it a real boolean for both uses: 1
        // and 2 become true, 0 becomes false. Passing the byte itself would put a number such as 2
        // into the JSON.
        operation("ConfigurationController.setAccountActive", q, {{"accountId", id}, {"active", active != 0}},
                  [&](Engine& e) { e.accounts().setActive(id, active != 0); });
    });
}

PARLO_EXPORT void
parlokit_bindings_ConfigurationController_sendRegister__String_Boolean(int32_t q, parlo_string* accountId,
                                                                       uint8_t enable) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto id = text(accountId, op);
        operation("ConfigurationController.sendRegister", q, {{"accountId", id}, {"enable", enable != 0}},
                  [&](Engine& e) { e.accounts().sendRegister(id, enable != 0); });
    });
}

PARLO_EXPORT parlo_string* parlokit_bindings_ConfigurationController_applicationProxy(int32_t q) {
    return guarded<parlo_string*>(__func__, [&] {
        // The lambda's return type selects the string branch of answerAs on the SIP route, so
        // wrapping the value in NativeValues::text matters even when this body is not run.
        return operation("ConfigurationController.applicationProxy", q, json::object(),
                         [&](Engine& e) { return NativeValues::text(e.accounts().applicationProxy()); });
    });
}

PARLO_EXPORT parlo_ListOf_UInt* parlokit_bindings_ConfigurationController_getCodecList(int32_t q) {
    return guarded<parlo_ListOf_UInt*>(__func__, [&] {
        // Codec ids leave as an unsigned list, the same handle type that setActiveCodecList
        // accepts.
        return operation("ConfigurationController.getCodecList", q, json::object(),
                         [&](Engine& e) { return NativeValues::uintList(e.accounts().codecList()); });
    });
}

PARLO_EXPORT parlo_MapOf_String_to_String*
parlokit_bindings_ConfigurationController_getCodecDetails__String_UInt(int32_t q, parlo_string* accountId,
                                                                       uint32_t codecId) {
    const char* op = __func__;
    return guarded<parlo_MapOf_String_to_String*>(op, [&] {
        auto id = text(accountId, op);
        // codecId is a plain number, so it needs no decoding and cannot raise BadHandle; only
        // accountId can.
        return operation(
            "ConfigurationController.getCodecDetails", q, {{"accountId", id}, {"codecId", codecId}},
            [&](Engine& e) { return NativeValues::stringMap(e.accounts().codecDetails(id, codecId)); });
    });
}

PARLO_EXPORT void parlokit_bindings_ConfigurationController_setActiveCodecList__String_ListOf_UInt(
    int32_t q, parlo_string* accountId, parlo_ListOf_UInt* codecIds) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto id = text(accountId, op);
        auto ids = uintList(codecIds, op);
        // ids travels as one list with its order kept: {8, 0} becomes the JSON array [8,0]. An
        // empty list is not stopped here and reaches setActiveCodecs as an empty list.
        operation("ConfigurationController.setActiveCodecList", q, {{"accountId", id}, {"codecIds", ids}},
                  [&](Engine& e) { e.accounts().setActiveCodecs(id, ids); });
    });
}

PARLO_EXPORT parlo_ListOf_String*
parlokit_bindings_ConfigurationController_getAudioInputDeviceList(int32_t q) {
    return guarded<parlo_ListOf_String*>(__func__, [&] {
        return operation("ConfigurationController.getAudioInputDeviceList", q, json::object(),
                         [&](Engine& e) { return NativeValues::stringList(e.accounts().inputDevices()); });
    });
}

PARLO_EXPORT parlo_ListOf_String*
parlokit_bindings_ConfigurationController_getAudioOutputDeviceList(int32_t q) {
    return guarded<parlo_ListOf_String*>(__func__, [&] {
        return operation("ConfigurationController.getAudioOutputDeviceList", q, json::object(),
                         [&](Engine& e) { return NativeValues::stringList(e.accounts().outputDevices()); });
    });
}

PARLO_EXPORT int32_t
parlokit_bindings_ConfigurationController_getAudioInputDeviceIndex__String(int32_t q, parlo_string* device) {
    const char* op = __func__;
    return guarded<int32_t>(op, [&] {
        auto name = text(device, op);
        // guarded answers 0 for a bad handle or an exception, so a 0 seen by the caller does not
        // by itself prove that the device was found.
        return operation("ConfigurationController.getAudioInputDeviceIndex", q, {{"device", name}},
                         [&](Engine& e) { return e.accounts().inputIndex(name); });
    });
}

PARLO_EXPORT int32_t
parlokit_bindings_ConfigurationController_getAudioOutputDeviceIndex__String(int32_t q, parlo_string* device) {
    const char* op = __func__;
    return guarded<int32_t>(op, [&] {
        auto name = text(device, op);
        return operation("ConfigurationController.getAudioOutputDeviceIndex", q, {{"device", name}},
                         [&](Engine& e) { return e.accounts().outputIndex(name); });
    });
}

// Generates a whole void entry point for a setter that takes only a device index. NAME becomes the
// function, so __func__ in the expansion gives the exported symbol; METHOD is placed after the dot
// and must be a bare member name. The index is not range-checked here: -1 reaches METHOD as -1.
// Uses take no semicolon because each expands to a full definition.
#define PARLO_DEFINE_DEVICE_SETTER(NAME, LABEL, METHOD)                                                      \
    PARLO_EXPORT void NAME(int32_t q, int32_t index) {                                                       \
        guarded<void>(__func__, [&] {                                                                        \
            operation(LABEL, q, {{"index", index}}, [&](Engine& e) { e.accounts().METHOD(index); });         \
        });                                                                                                  \
    }
// Symbol, label and method must agree within each use. A label copied from a neighbour would
// journal and route the call as another kind of device, while the local body still called the
// right setter.
PARLO_DEFINE_DEVICE_SETTER(parlokit_bindings_ConfigurationController_setAudioInputDevice__Int,
                           "ConfigurationController.setAudioInputDevice", setInput)
PARLO_DEFINE_DEVICE_SETTER(parlokit_bindings_ConfigurationController_setAudioOutputDevice__Int,
                           "ConfigurationController.setAudioOutputDevice", setOutput)
PARLO_DEFINE_DEVICE_SETTER(parlokit_bindings_ConfigurationController_setAudioRingtoneDevice__Int,
                           "ConfigurationController.setAudioRingtoneDevice", setRingtone)

PARLO_EXPORT parlo_ListOf_Int*
parlokit_bindings_ConfigurationController_getCurrentAudioDevicesIndex(int32_t q) {
    // The elements are signed, unlike those of the codec list, so a negative entry keeps its value
    // on the way out.
    return guarded<parlo_ListOf_Int*>(__func__, [&] {
        return operation("ConfigurationController.getCurrentAudioDevicesIndex", q, json::object(),
                         [&](Engine& e) { return NativeValues::intList(e.accounts().currentDevices()); });
    });
}

PARLO_EXPORT void parlokit_bindings_ConfigurationController_setVolume__String_Double(int32_t q,
                                                                                     parlo_string* device,
                                                                                     double level) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto name = text(device, op);
        // level is handed on exactly as given, with no clamping or scaling: 1.5 reaches setVolume
        // as 1.5.
        operation("ConfigurationController.setVolume", q, {{"device", name}, {"level", level}},
                  [&](Engine& e) { e.accounts().setVolume(name, level); });
    });
}

PARLO_EXPORT parlo_string* parlokit_bindings_ConfigurationController_getHomePath(int32_t q) {
    return guarded<parlo_string*>(__func__, [&] {
        return operation("ConfigurationController.getHomePath", q, json::object(),
                         [&](Engine& e) { return NativeValues::text(e.accounts().homePath()); });
    });
}

// Goes through the presence model although the symbol and label belong to ConfigurationController,
// which is why presence_model.h is included above. A failed call returns 0.
PARLO_EXPORT uint64_t
parlokit_bindings_ConfigurationController_sendTextMessage__String_String_MapOf_String_to_String(
    int32_t q, parlo_string* accountId, parlo_string* to, PARLO_STRING_MAP content) {
    const char* op = __func__;
    return guarded<uint64_t>(op, [&] {
        auto id = text(accountId, op);
        auto destination = text(to, op);
        // All three arguments have to decode before anything is sent, so a bad content handle
        // means no message at all rather than one with an empty body.
        auto body = stringMap(content, op);
        return operation("ConfigurationController.sendTextMessage", q,
                         {{"accountId", id}, {"to", destination}, {"content", body}},
                         [&](Engine& e) { return e.presence().sendMessage(id, destination, body); });
    });
}
