// Interop set-up, the callback pump, the engine object and listener proxies.
#include "platform/parlo/account_model.h"
#include "platform/parlo/bindings_guard.h"
#include "platform/parlo/callback_queue.h"
#include "platform/parlo/fault_injector.h"
#include "platform/parlo/handle_registry.h"
#include "platform/parlo/handle_types.h"
#include "platform/parlo/listener_record.h"
#include "platform/parlo/video_model.h"

using namespace platform::parlo;
using platform::parlo::bindings::BadHandle;
using platform::parlo::bindings::guarded;
using platform::parlo::bindings::operation;
using json = nlohmann::json;

namespace {

HandleRegistry& registry() {
    return HandleRegistry::instance();
}

// Turns a null answer from the registry into BadHandle, so callers can use the result unchecked.
// It throws, so call it only inside a guarded body; the functions here do so before they journal,
// and a bad client leaves no entry of theirs.
ClientHandle* client(parlo_Client* handle, const char* op) {
    auto* c = registry().get<ClientHandle>(handle, HandleKind::Client, op);
    if (!c)
        throw BadHandle{};
    return c;
}

// P serves only for the cast; the registry goes by kind, which must be the one loadSignals later
// asks for through proxy.
template <class P>
P* makeProxy(HandleKind kind, ListenerKind listener, uint64_t token, int32_t queueId, void* object,
             std::vector<AnyFn> slots) {
    ListenerRecord record{listener, token, queueId, object, std::move(slots)};
    return reinterpret_cast<P*>(registry().adopt(new ProxyHandle(kind, std::move(record))));
}

// Gives out a copy of the record, so the engine's listeners don't depend on the handle: the record
// stays usable after the proxy is released. What its object and slots point to must live on,
// though.
std::shared_ptr<const ListenerRecord> proxy(const void* handle, HandleKind kind, const char* op) {
    auto* p = registry().get<ProxyHandle>(handle, kind, op);
    if (!p)
        throw BadHandle{};
    return std::make_shared<const ListenerRecord>(p->record);
}

} // namespace

PARLO_EXPORT int32_t parlokit_vm_dl_initialize(void* interopData) {
    return guarded<int32_t>(__func__, [&] {
        (void)interopData;
        // Journaled before the fault injector gets its turn, so a start-up that is made to fail
        // still shows. The result is 1 normally and 0 when an interop failure was armed.
        Engine::current()->journal().record("vm_dl_initialize", -1, json::object());
        FaultInjector::instance().failEntryIfArmed();
        return FaultInjector::instance().takeInteropFailure() ? 0 : 1;
    });
}

// Queue ids start at 1: a failed registration gives 0.
PARLO_EXPORT int32_t parlokit_library_callbacks_queue_init(uint8_t flag) {
    return guarded<int32_t>(__func__, [&] {
        // Opened first because the journal entry carries the new id; the flag is only written
        // down.
        int32_t id = CallbackQueue::instance().open();
        Engine::current()->journal().record("library_callbacks_queue_init", id, {{"flag", flag}});
        return id;
    });
}

// A wait that fails reports the queue stopped, so the waiting thread ends.
PARLO_EXPORT uint8_t parlokit_library_wait_for_callbacks(int32_t queueId) {
    return guarded<uint8_t>(__func__, [&] { return CallbackQueue::instance().wait(queueId); });
}

// Second half of the pump: a thread waits on a queue, then passes the same id here. Neither call
// is journaled here, so a looping pump doesn't fill the journal.
PARLO_EXPORT void parlokit_library_execute_callbacks(int32_t queueId) {
    guarded<void>(__func__, [&] { CallbackQueue::instance().execute(queueId); });
}

PARLO_EXPORT void parlokit_cache_vm_handle(parlo_Client* handle, int32_t queueId, void* object) {
    // Taken outside the lambda, where __func__ still names the exported function; inside, it would
    // give operator().
    const char* op = __func__;
    guarded<void>(op, [&] {
        // A second call replaces the pointer kept from the first.
        client(handle, op)->object = object;
        Engine::current()->journal().record("cache_vm_handle", queueId, json::object());
    });
}

PARLO_EXPORT parlo_Client* parlokit_bindings_Client_make(int32_t queueId) {
    return guarded<parlo_Client*>(__func__, [&] {
        Engine::current()->journal().record("Client.make", queueId, json::object());
        auto* handle = new ClientHandle;
        handle->queueId = queueId;
        return reinterpret_cast<parlo_Client*>(registry().adopt(handle));
    });
}

PARLO_EXPORT void parlokit_bindings_Client_register_finalizer(parlo_Client* handle, int32_t queueId,
                                                              void* object) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        // Called for its check alone; unlike cache_vm_handle, this function doesn't store object.
        client(handle, op);
        (void)object;
        Engine::current()->journal().record("Client.register_finalizer", queueId, json::object());
    });
}

PARLO_EXPORT uint8_t parlokit_bindings_Client_initLibrary__Int(parlo_Client* handle, int32_t queueId,
                                                               int32_t level) {
    const char* op = __func__;
    return guarded<uint8_t>(op, [&] {
        client(handle, op);
        Engine::current()->journal().record("Client.initLibrary", queueId, {{"level", level}});
        return uint8_t{1};
    });
}

PARLO_EXPORT uint8_t parlokit_bindings_Client_startLibrary__String_String_(parlo_Client* handle,
                                                                           int32_t queueId,
                                                                           parlo_string* configPath,
                                                                           parlo_optional_string* assetDir) {
    const char* op = __func__;
    return guarded<uint8_t>(op, [&]() -> uint8_t {
        client(handle, op);
        std::string path = bindings::text(configPath, op);
        // Two layers: the outer optional is empty when the handle can't be read, which ends the
        // call; the inner one is empty when no text was given, which is allowed. The journal
        // writes an absent text and an empty one alike.
        auto assets = NativeValues::readOptionalText(assetDir, op);
        if (!assets)
            throw BadHandle{};
        // Fetched once so that the entry and the start go to the same engine. Only the path
        // reaches start.
        auto engine = Engine::current();
        engine->journal().record("Client.startLibrary", queueId,
                                 {{"configPath", path}, {"assetDir", assets->value_or("")}});
        return engine->start(path) ? 1 : 0;
    });
}

PARLO_EXPORT void
parlokit_bindings_Client_loadSignals__CallNotifier_ConfigurationNotifier_PresenceNotifier_VideoNotifier(
    parlo_Client* handle, int32_t queueId, parlo_CallNotifier* call,
    parlo_ConfigurationNotifier* configuration, parlo_PresenceNotifier* presence,
    parlo_VideoNotifier* video) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        client(handle, op);
        // All four proxies are resolved before the engine is touched, so one bad handle leaves the
        // present listeners in place. If listenerKindCount grows, add a proxy here, or the new
        // place holds a null pointer that the loop below follows.
        std::array<std::shared_ptr<const ListenerRecord>, listenerKindCount> listeners{
            proxy(call, HandleKind::CallNotifier, op),
            proxy(configuration, HandleKind::ConfigurationNotifier, op),
            proxy(presence, HandleKind::PresenceNotifier, op), proxy(video, HandleKind::VideoNotifier, op)};
        // Collected before the lambda moves the array away. Each listener's own queue is noted
        // because it can differ from queueId.
        json queues = json::array();
        for (const auto& l : listeners)
            queues.push_back({{"token", l->token}, {"queue", l->queueId}});
        operation("Client.loadSignals", queueId, {{"listeners", queues}},
                  [&](Engine& engine) { engine.setListeners(std::move(listeners)); });
    });
}

PARLO_EXPORT int32_t parlokit_bindings_Client_exit(parlo_Client* handle, int32_t queueId) {
    const char* op = __func__;
    return guarded<int32_t>(op, [&] {
        client(handle, op);
        auto engine = Engine::current();
        engine->journal().record("Client.exit", queueId, json::object());
        return engine->exit();
    });
}

PARLO_EXPORT parlo_ListOf_String* parlokit_bindings_Client_renderers_get(parlo_Client* handle,
                                                                         int32_t queueId) {
    const char* op = __func__;
    return guarded<parlo_ListOf_String*>(op, [&] {
        client(handle, op);
        // Gives a list handle, which the caller walks with the ListOf_String iterator functions
        // and then releases.
        return operation("Client.renderers", queueId, json::object(),
                         [&](Engine& e) { return NativeValues::stringList(e.video().renderers()); });
    });
}

PARLO_EXPORT uint8_t parlokit_bindings_Client_addRenderer__String_UInt_UInt(parlo_Client* handle,
                                                                            int32_t queueId, parlo_string* id,
                                                                            uint32_t width, uint32_t height) {
    const char* op = __func__;
    return guarded<uint8_t>(op, [&] {
        client(handle, op);
        std::string renderer = bindings::text(id, op);
        return operation("Client.addRenderer", queueId,
                         {{"id", renderer}, {"width", width}, {"height", height}}, [&](Engine& e) -> uint8_t {
                             // The sizes come unsigned but the model is given int32_t, so each is
                             // capped at 1 << 20, or 1048576, before the cast. Uncapped,
                             // 4294967295 would become -1. The journal gets the number as it came.
                             return e.video().addRenderer(
                                        renderer, static_cast<int32_t>(std::min<uint32_t>(width, 1u << 20)),
                                        static_cast<int32_t>(std::min<uint32_t>(height, 1u << 20)))
                                        ? 1
                                        : 0;
                         });
    });
}

PARLO_EXPORT void parlokit_bindings_Client_updateRendererDims__String_Int_Int(parlo_Client* handle,
                                                                              int32_t queueId,
                                                                              parlo_string* id, int32_t width,
                                                                              int32_t height) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        client(handle, op);
        std::string renderer = bindings::text(id, op);
        // These sizes are signed to begin with and reach the model unchanged, zero and negative
        // ones included.
        operation("Client.updateRendererDims", queueId,
                  {{"id", renderer}, {"width", width}, {"height", height}},
                  [&](Engine& e) { e.video().updateRendererDims(renderer, width, height); });
    });
}

PARLO_EXPORT void parlokit_bindings_Client_removeRenderer__String(parlo_Client* handle, int32_t queueId,
                                                                  parlo_string* id) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        client(handle, op);
        std::string renderer = bindings::text(id, op);
        operation("Client.removeRenderer", queueId, {{"id", renderer}},
                  [&](Engine& e) { e.video().removeRenderer(renderer); });
    });
}

PARLO_EXPORT parlo_RendererConfiguration*
parlokit_bindings_Client_getRendererConf__String(parlo_Client* handle, int32_t queueId, parlo_string* id) {
    const char* op = __func__;
    return guarded<parlo_RendererConfiguration*>(op, [&] {
        client(handle, op);
        std::string renderer = bindings::text(id, op);
        // Read first, so the handle isn't allocated yet if this throws. The numbers are then
        // copied into that handle, a snapshot that later updateRendererDims calls don't alter.
        auto conf = operation("Client.getRendererConf", queueId, {{"id", renderer}},
                              [&](Engine& e) { return e.video().rendererConf(renderer); });
        auto* record = new RendererConfigurationHandle;
        record->width = conf.width;
        record->height = conf.height;
        record->fps = conf.fps;
        return reinterpret_cast<parlo_RendererConfiguration*>(registry().adopt(record));
    });
}

// FIELD is both the end of the exported name and the member read, so it must be spelled like a
// member of RendererConfigurationHandle. The getters read the snapshot and don't ask the engine.
#define PARLO_DEFINE_CONF_FIELD(FIELD)                                                                       \
    PARLO_EXPORT int32_t parlokit_bindings_RendererConfiguration_get_field_##FIELD(                          \
        parlo_RendererConfiguration* conf) {                                                                 \
        const char* op = __func__;                                                                           \
        return guarded<int32_t>(op, [&] {                                                                    \
            auto* r =                                                                                        \
                registry().get<RendererConfigurationHandle>(conf, HandleKind::RendererConfiguration, op);    \
            if (!r)                                                                                          \
                throw BadHandle{};                                                                           \
            return r->FIELD;                                                                                 \
        });                                                                                                  \
    }
PARLO_DEFINE_CONF_FIELD(width)
PARLO_DEFINE_CONF_FIELD(height)
PARLO_DEFINE_CONF_FIELD(fps)

PARLO_EXPORT void parlokit_bindings_RendererConfiguration_release_handle(parlo_RendererConfiguration* conf) {
    const char* op = __func__;
    guarded<void>(op, [&] { registry().release(conf, HandleKind::RendererConfiguration, op); });
}

// Turns one slot into a vector element with its comma; C++ allows the one left after the last
// element. The cast drops the real signature, so a slot must be cast back to exactly that type
// before it is called. The unused parameters must stay, as the slot lists pass four arguments to
// whichever macro they are given.
#define PARLO_SLOT_ADDRESS(IFACE, N, NAME, PARAMS) reinterpret_cast<AnyFn>(NAME),

// Writes the create and release pair for one interface. The slot list is expanded twice, once as
// parameters and once as addresses, so the vector keeps the order of the parameters. No comma
// follows object because the parameter macro has to bring it. Releasing a proxy drops its handle,
// not the copies of the record that loadSignals made.
#define PARLO_DEFINE_PROXY(IFACE, LISTENER)                                                                  \
    PARLO_EXPORT parlo_##IFACE* parlokit_bindings_##IFACE##_create_proxy(                                    \
        uint64_t token, int32_t queueId, void* object PARLO_##IFACE##_SLOTS(PARLO_SLOT_PARAM)) {             \
        return guarded<parlo_##IFACE*>(__func__, [&] {                                                       \
            std::vector<AnyFn> slots{PARLO_##IFACE##_SLOTS(PARLO_SLOT_ADDRESS)};                             \
            Engine::current()->journal().record(#IFACE ".create_proxy", queueId, {{"token", token}});        \
            return makeProxy<parlo_##IFACE>(HandleKind::IFACE, LISTENER, token, queueId, object,             \
                                            std::move(slots));                                               \
        });                                                                                                  \
    }                                                                                                        \
    PARLO_EXPORT void parlokit_bindings_##IFACE##_release_handle(parlo_##IFACE* proxy) {                     \
        const char* op = __func__;                                                                           \
        guarded<void>(op, [&] { registry().release(proxy, HandleKind::IFACE, op); });                        \
    }

// The name picks the HandleKind, but the ListenerKind is given by hand: a wrong pair would still
// compile and mark the record as another listener's.
PARLO_DEFINE_PROXY(CallNotifier, ListenerKind::Call)
PARLO_DEFINE_PROXY(ConfigurationNotifier, ListenerKind::Configuration)
PARLO_DEFINE_PROXY(PresenceNotifier, ListenerKind::Presence)
PARLO_DEFINE_PROXY(VideoNotifier, ListenerKind::Video)
