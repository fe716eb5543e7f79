/*
 * Builds the engine-side proxies for the four listener interfaces. Macros first generate
 * compile-time tables: the kind and name of each interface, and the method behind each slot
 * number. Each ToFfi function then passes a token, the isolate id, the listener's address and one
 * ListenerTrampoline function per slot to the engine's create entry. The listener goes in as a raw
 * address, so making a proxy here does not keep it alive. The specializations must stay ahead of
 * the ToFfi functions, whose slot lists instantiate the trampolines.
 */
#include "parlokit/bindings/notifier_proxies.h"

#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/listener_trampoline.h"
#include "parlokit/bindings/object_token_cache.h"

namespace parlokit {

// #IFACE turns the interface's name into text, so the line for VideoNotifier yields
// ListenerKind::video and "VideoNotifier".
#define PARLOKIT_KIND_OF(IFACE, KIND)                                                                        \
    template <> struct ListenerKindOf<IFACE> {                                                               \
        static constexpr ListenerKind kind = ListenerKind::KIND;                                             \
        static constexpr const char* name = #IFACE;                                                          \
    };
PARLOKIT_KIND_OF(CallNotifier, call)
PARLOKIT_KIND_OF(ConfigurationNotifier, configuration)
PARLOKIT_KIND_OF(PresenceNotifier, presence)
PARLOKIT_KIND_OF(VideoNotifier, video)
#undef PARLOKIT_KIND_OF

// Slot N calls the method the ABI list names for slot N, so a method moved in the
// interface keeps its slot.
#define PARLOKIT_SLOT_METHOD(IFACE, N, NAME, PARAMS)                                                         \
    template <> struct SlotMethod<IFACE, N> {                                                                \
        static constexpr const char* name = #NAME;                                                           \
        template <class... V> static void call(IFACE& listener, V&... values) { listener.NAME(values...); }  \
    };
PARLO_CallNotifier_SLOTS(PARLOKIT_SLOT_METHOD) PARLO_ConfigurationNotifier_SLOTS(PARLOKIT_SLOT_METHOD)
    PARLO_PresenceNotifier_SLOTS(PARLOKIT_SLOT_METHOD) PARLO_VideoNotifier_SLOTS(PARLOKIT_SLOT_METHOD)
#undef PARLOKIT_SLOT_METHOD

#define PARLOKIT_SLOT_CALLBACK(IFACE, N, NAME, PARAMS)                                                       \
    , &ListenerTrampoline<IFACE, N, parlo_##IFACE##_##NAME##_fn>::fn

        namespace {
    // The same listener yields the same token while it lives, so two proxies made from it share
    // one. Tokens count up from 1, so the cast to unsigned keeps their value.
    uint64_t tokenOf(const void* listener) {
        return static_cast<uint64_t>(getObjectToken(listener));
    }
} // namespace

parlo_CallNotifier* bindingsCallnotifierToFfi(CallNotifier& listener) {
    auto create = PARLOKIT_ONCE(parlokit_bindings_CallNotifier_create_proxy);
    // The address is fixed as that of the CallNotifier part before its type is lost in void*; in a
    // class with several bases it can differ from the address of the whole object.
    void* object = static_cast<CallNotifier*>(&listener);
    // Each slot expansion begins with its own comma, which is why none follows object in this
    // call.
    return create(tokenOf(object), LibraryContext::isolateId(),
                  object PARLO_CallNotifier_SLOTS(PARLOKIT_SLOT_CALLBACK));
}
void bindingsCallnotifierReleaseFfiHandle(parlo_CallNotifier* proxy) {
    PARLOKIT_ONCE(parlokit_bindings_CallNotifier_release_handle)(proxy);
}

parlo_ConfigurationNotifier* bindingsConfigurationnotifierToFfi(ConfigurationNotifier& listener) {
    auto create = PARLOKIT_ONCE(parlokit_bindings_ConfigurationNotifier_create_proxy);
    void* object = static_cast<ConfigurationNotifier*>(&listener);
    return create(tokenOf(object), LibraryContext::isolateId(),
                  object PARLO_ConfigurationNotifier_SLOTS(PARLOKIT_SLOT_CALLBACK));
}
void bindingsConfigurationnotifierReleaseFfiHandle(parlo_ConfigurationNotifier* proxy) {
    PARLOKIT_ONCE(parlokit_bindings_ConfigurationNotifier_release_handle)(proxy);
}

parlo_PresenceNotifier* bindingsPresencenotifierToFfi(PresenceNotifier& listener) {
    auto create = PARLOKIT_ONCE(parlokit_bindings_PresenceNotifier_create_proxy);
    // PresenceNotifier's constructor registers this same address with attach, so isLive can find
    // the listener by it.
    void* object = static_cast<PresenceNotifier*>(&listener);
    return create(tokenOf(object), LibraryContext::isolateId(),
                  object PARLO_PresenceNotifier_SLOTS(PARLOKIT_SLOT_CALLBACK));
}
void bindingsPresencenotifierReleaseFfiHandle(parlo_PresenceNotifier* proxy) {
    PARLOKIT_ONCE(parlokit_bindings_PresenceNotifier_release_handle)(proxy);
}

parlo_VideoNotifier* bindingsVideonotifierToFfi(VideoNotifier& listener) {
    auto create = PARLOKIT_ONCE(parlokit_bindings_VideoNotifier_create_proxy);
    void* object = static_cast<VideoNotifier*>(&listener);
    return create(tokenOf(object), LibraryContext::isolateId(),
                  object PARLO_VideoNotifier_SLOTS(PARLOKIT_SLOT_CALLBACK));
}
void bindingsVideonotifierReleaseFfiHandle(parlo_VideoNotifier* proxy) {
    // Only the proxy is given back; nothing here touches the listener or its token.
    PARLOKIT_ONCE(parlokit_bindings_VideoNotifier_release_handle)(proxy);
}

} // namespace parlokit
