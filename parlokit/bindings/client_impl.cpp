/*
 * Carries out each Client operation as a direct call of a native entry point. A method looks the
 * entry up, turns its arguments into native values held by NativeHandle, and calls with the engine
 * handle and the isolate id in front. Flags come back as numbers and are compared with zero; lists
 * and records are copied out before their handle goes. The engine handle is made in Client::make
 * and serves all later calls on that object, while loadSignals passes the four listeners through
 * short-lived proxies.
 */
#include "parlokit/bindings/client_impl.h"

#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/native_containers.h"
#include "parlokit/bindings/native_handle.h"
#include "parlokit/bindings/native_text.h"
#include "parlokit/bindings/notifier_proxies.h"

namespace parlokit {

std::shared_ptr<Client> Client::make() {
    // Looked up at every call, like every method of the engine object.
    auto makeEntry = PARLOKIT_EACH(parlokit_bindings_Client_make);
    parlo_Client* handle = makeEntry(LibraryContext::isolateId());
    auto client = std::make_shared<ClientImpl>(handle);
    // ClientImpl inherits NativeBase first, so its Client part may lie at another address than the
    // object itself. A void* has to be cast back to the pointer type it came from, hence the
    // explicit step through Client*. The pointer is raw and adds nothing to the shared count.
    void* object = static_cast<Client*>(client.get());
    PARLOKIT_ONCE(parlokit_cache_vm_handle)(handle, LibraryContext::isolateId(), object);
    PARLOKIT_ONCE(parlokit_bindings_Client_register_finalizer)(handle, LibraryContext::isolateId(), object);
    return client;
}

bool ClientImpl::initLibrary(int level) {
    auto entry = PARLOKIT_EACH(parlokit_bindings_Client_initLibrary__Int);
    return entry(native(), LibraryContext::isolateId(), level) != 0;
}

bool ClientImpl::startLibrary(const QString& configPath, const QString& assetFolder) {
    auto entry = PARLOKIT_EACH(parlokit_bindings_Client_startLibrary__String_String_);
    // Both wrappers must outlive the call below, since get() lends the native text without giving
    // it up.
    NativeHandle<parlo_string> path(stringToFfi(configPath));
    NativeHandle<parlo_optional_string> assets(stringToFfiNullable(assetFolder));
    return entry(native(), LibraryContext::isolateId(), path.get(), assets.get()) != 0;
}

void ClientImpl::loadSignals(CallNotifier& call, ConfigurationNotifier& configuration,
                             PresenceNotifier& presence, VideoNotifier& video) {
    auto entry = PARLOKIT_EACH(
        parlokit_bindings_Client_loadSignals__CallNotifier_ConfigurationNotifier_PresenceNotifier_VideoNotifier);
    // Made in the order call, configuration, presence, video; a proxy made before a
    // later one fails is still given back.
    NativeHandle<parlo_CallNotifier> callProxy(bindingsCallnotifierToFfi(call));
    NativeHandle<parlo_ConfigurationNotifier> configurationProxy(
        bindingsConfigurationnotifierToFfi(configuration));
    NativeHandle<parlo_PresenceNotifier> presenceProxy(bindingsPresencenotifierToFfi(presence));
    NativeHandle<parlo_VideoNotifier> videoProxy(bindingsVideonotifierToFfi(video));
    entry(native(), LibraryContext::isolateId(), callProxy.get(), configurationProxy.get(),
          presenceProxy.get(), videoProxy.get());
    // Given back in the same order; the engine keeps what it needs. A missing release
    // entry fails here, after the engine has the listeners.
    bindingsCallnotifierReleaseFfiHandle(callProxy.release());
    // release() empties the wrapper first, so its destructor at the end of the method does not
    // give the same proxy back a second time.
    bindingsConfigurationnotifierReleaseFfiHandle(configurationProxy.release());
    bindingsPresencenotifierReleaseFfiHandle(presenceProxy.release());
    bindingsVideonotifierReleaseFfiHandle(videoProxy.release());
}

int ClientImpl::exit() {
    auto entry = PARLOKIT_EACH(parlokit_bindings_Client_exit);
    return entry(native(), LibraryContext::isolateId());
}

QStringList ClientImpl::renderers() {
    auto entry = PARLOKIT_EACH(parlokit_bindings_Client_renderers_get);
    NativeHandle<parlo_ListOf_String> list(entry(native(), LibraryContext::isolateId()));
    // The QStringList is built before the native list is given back at the end of the scope.
    return bindingslistofStringFromFfi(list.get());
}

// Sizes are unsigned here and signed in updateRendererDims, matching UInt and Int in the entry
// names: -1 passed here becomes 4294967295, there it stays -1.
bool ClientImpl::addRenderer(const QString& id, uint32_t width, uint32_t height) {
    auto entry = PARLOKIT_EACH(parlokit_bindings_Client_addRenderer__String_UInt_UInt);
    NativeHandle<parlo_string> text(stringToFfi(id));
    return entry(native(), LibraryContext::isolateId(), text.get(), width, height) != 0;
}

void ClientImpl::updateRendererDims(const QString& id, int width, int height) {
    auto entry = PARLOKIT_EACH(parlokit_bindings_Client_updateRendererDims__String_Int_Int);
    NativeHandle<parlo_string> text(stringToFfi(id));
    entry(native(), LibraryContext::isolateId(), text.get(), width, height);
}

void ClientImpl::removeRenderer(const QString& id) {
    auto entry = PARLOKIT_EACH(parlokit_bindings_Client_removeRenderer__String);
    NativeHandle<parlo_string> text(stringToFfi(id));
    entry(native(), LibraryContext::isolateId(), text.get());
}

RendererConfiguration ClientImpl::getRendererConf(const QString& id) {
    auto entry = PARLOKIT_EACH(parlokit_bindings_Client_getRendererConf__String);
    // Declared outside the inner block so that the record outlives it: the id text is given back
    // as soon as the engine has answered, while the record must last through the three field
    // reads.
    NativeHandle<parlo_RendererConfiguration> record;
    {
        NativeHandle<parlo_string> text(stringToFfi(id));
        record = NativeHandle<parlo_RendererConfiguration>(
            entry(native(), LibraryContext::isolateId(), text.get()));
    }
    RendererConfiguration out;
    out.width = PARLOKIT_ONCE(parlokit_bindings_RendererConfiguration_get_field_width)(record.get());
    out.height = PARLOKIT_ONCE(parlokit_bindings_RendererConfiguration_get_field_height)(record.get());
    out.fps = PARLOKIT_ONCE(parlokit_bindings_RendererConfiguration_get_field_fps)(record.get());
    return out;
}

} // namespace parlokit
