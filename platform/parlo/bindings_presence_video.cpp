// PresenceController and VideoController entry points, and the frame road.
#include "platform/parlo/bindings_guard.h"
#include "platform/parlo/presence_model.h"
#include "platform/parlo/video_model.h"

using namespace platform::parlo;
using platform::parlo::bindings::guarded;
using platform::parlo::bindings::operation;
using platform::parlo::bindings::stringMap;
using platform::parlo::bindings::text;
using json = nlohmann::json;

PARLO_EXPORT void parlokit_bindings_PresenceController_publish__String_Boolean_String(int32_t q,
                                                                                      parlo_string* accountId,
                                                                                      uint8_t status,
                                                                                      parlo_string* note) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto id = text(accountId, op);
        // The trailing underscore keeps the function text reachable: a local called text would
        // already hide it within its own initializer.
        auto text_ = text(note, op);
        // status is reduced to a boolean both for the JSON and for publish, so a byte of 2 is
        // recorded as true and not as the number 2.
        operation("PresenceController.publish", q,
                  {{"accountId", id}, {"status", status != 0}, {"note", text_}},
                  [&](Engine& e) { e.presence().publish(id, status != 0, text_); });
    });
}

PARLO_EXPORT void parlokit_bindings_PresenceController_subscribeBuddy__String_String_Boolean(
    int32_t q, parlo_string* accountId, parlo_string* uri, uint8_t subscribe) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto id = text(accountId, op);
        auto buddy = text(uri, op);
        // One entry point covers both values of subscribe; the flag is passed on as a boolean and
        // not acted on here. Both strings must have decoded by now, so a bad uri handle leaves the
        // buddy's state untouched.
        operation("PresenceController.subscribeBuddy", q,
                  {{"accountId", id}, {"uri", buddy}, {"subscribe", subscribe != 0}},
                  [&](Engine& e) { e.presence().subscribe(id, buddy, subscribe != 0); });
    });
}

PARLO_EXPORT parlo_ListOf_String* parlokit_bindings_VideoController_getDeviceList(int32_t q) {
    return guarded<parlo_ListOf_String*>(__func__, [&] {
        // The device names are copied into the native list while the engine lock is held, so the
        // caller receives a snapshot that does not follow later changes.
        return operation("VideoController.getDeviceList", q, json::object(),
                         [&](Engine& e) { return NativeValues::stringList(e.video().devices()); });
    });
}

PARLO_EXPORT parlo_string* parlokit_bindings_VideoController_getDefaultDevice(int32_t q) {
    return guarded<parlo_string*>(__func__, [&] {
        return operation("VideoController.getDefaultDevice", q, json::object(),
                         [&](Engine& e) { return NativeValues::text(e.video().defaultDevice()); });
    });
}

PARLO_EXPORT void parlokit_bindings_VideoController_setDefaultDevice__String(int32_t q,
                                                                             parlo_string* device) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto name = text(device, op);
        // The name is not checked against the device list here; an unknown one goes on to
        // setDefaultDevice like any other.
        operation("VideoController.setDefaultDevice", q, {{"device", name}},
                  [&](Engine& e) { e.video().setDefaultDevice(name); });
    });
}

PARLO_EXPORT parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String*
parlokit_bindings_VideoController_getCapabilities__String(int32_t q, parlo_string* device) {
    const char* op = __func__;
    return guarded<parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String*>(op, [&] {
        auto name = text(device, op);
        // The result is nested, a map of maps of string lists, and is built in one step under the
        // lock. On the SIP route an answer that is not an object is converted as an empty
        // CapabilityMap, whereas a bad device handle gives the caller a null pointer.
        return operation("VideoController.getCapabilities", q, {{"device", name}},
                         [&](Engine& e) { return NativeValues::capabilities(e.video().capabilities(name)); });
    });
}

PARLO_EXPORT parlo_MapOf_String_to_String*
parlokit_bindings_VideoController_getSettings__String(int32_t q, parlo_string* device) {
    const char* op = __func__;
    return guarded<parlo_MapOf_String_to_String*>(op, [&] {
        auto name = text(device, op);
        return operation("VideoController.getSettings", q, {{"device", name}},
                         [&](Engine& e) { return NativeValues::stringMap(e.video().settings(name)); });
    });
}

PARLO_EXPORT void parlokit_bindings_VideoController_applySettings__String_MapOf_String_to_String(
    int32_t q, parlo_string* device, PARLO_STRING_MAP settings) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto name = text(device, op);
        auto map = stringMap(settings, op);
        // The settings go over as one map in a single operation, so the local route applies them
        // under one hold of the lock and the journal shows one entry for the whole set.
        operation("VideoController.applySettings", q, {{"device", name}, {"settings", map}},
                  [&](Engine& e) { e.video().applySettings(name, map); });
    });
}

PARLO_EXPORT void set_renderer_frame_callback(parlo_frame_fn fn, void* context, parlo_release_fn release,
                                              const char* rendererId) {
    guarded<void>(__func__, [&] {
        // The sink is built before the arguments are checked so that it owns the context from the
        // start. Every way out after this line, including an exception, then releases the context
        // through the sink and needs no cleanup code of its own.
        auto sink = std::make_shared<FrameSink>(fn, context, release);
        if (!fn || !rendererId) {
            std::fprintf(stderr, "parlo: set_renderer_frame_callback needs a callback and a renderer id\n");
            return; // the sink goes now and gives the context back
        }
        // Comes after the null check because a std::string cannot be built from a null pointer.
        // The copy also frees the stored id from the lifetime of the caller's buffer.
        std::string id = rendererId;
        // -1 fills the queue id, as this function has no q parameter. The lambda moves the
        // captured sink into setSink, so it must run no more than once; a second run would pass an
        // empty pointer.
        operation("set_renderer_frame_callback", -1, {{"rendererId", id}},
                  [&](Engine& e) { e.video().setSink(id, std::move(sink)); });
    });
}

// context identifies the caller's registration: resetSink receives it with the id and can refuse a
// reset that does not come from the current owner.
PARLO_EXPORT void reset_renderer_frame_callback(const char* rendererId, void* context) {
    guarded<void>(__func__, [&] {
        // Unlike the setter, this accepts a null id and turns it into an empty string, so the call
        // is still journaled and passed to resetSink.
        std::string id = rendererId ? rendererId : "";
        // A refused reset is not an error for the caller, who gets no result either way. It leaves
        // two journal entries, the operation itself and then the resetIgnored note, written from
        // inside the body and so under the engine lock.
        operation("reset_renderer_frame_callback", -1, {{"rendererId", id}}, [&](Engine& e) {
            if (!e.video().resetSink(id, context))
                e.journal().note("resetIgnored",
                                 {{"rendererId", id}, {"reason", "not the owner's callback"}});
        });
    });
}

// Writes to the journal directly instead of using operation, so it neither takes the engine lock
// here nor goes to the SIP engine. Calling it twice or not at all changes only what the journal
// holds. guarded is still needed, because building the JSON or recording it can throw.
PARLO_EXPORT void free_buffer(int64_t timestamp, const char* rendererId) {
    guarded<void>(__func__, [&] {
        // frames live only for the callback, so there is nothing to give back
        Engine::current()->journal().record(
            "free_buffer", -1, {{"timestamp", timestamp}, {"rendererId", rendererId ? rendererId : ""}});
    });
}
