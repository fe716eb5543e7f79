#include "parlokit/bindings/library_context.h"

#include "parlokit/bindings/binding_trace.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/bindings/wait_worker.h"
#include "parlokit/bindings/wake_up_port.h"

#include "platform/parlo/parlo_abi.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

namespace parlokit {

namespace {

// Used only when an entry point is looked up before anything was opened.
constexpr const char* defaultLibraryName = "libparlokit.so";

// What the binding library's interop initialisation receives: our layer has no
// run-time data of its own to offer, only its version.
struct InteropData {
    uint32_t version = 1;
};
InteropData interopData;

struct UiContext {
    std::optional<NativeLibrary> opened;
    std::optional<NativeLibrary> native;
    int32_t isolateId = -1;
    std::array<void*, entryCount> cache{};
    std::unique_ptr<WakeUpPort> port;
    std::unique_ptr<WaitWorker> worker;
    bool executing = false;
    bool again = false;
};

// Never destroyed: static destructors of the engine library may run before ours,
// so the end of the process goes through the exit hook instead.
UiContext& context() {
    static UiContext* state = new UiContext;
    return *state;
}

void stopAtExit() {
    LibraryContext::shutdown();
}

} // namespace

void LibraryContext::init(const QString& libraryPath) {
    UiContext& c = context();
    c.opened = NativeLibrary::open(libraryPath.toStdString());

    // Interop initialisation: looked up at every call.
    auto initialize = PARLOKIT_EACH(parlokit_vm_dl_initialize);
    if (initialize(&interopData) != 1)
        throw UnsupportedError("The SIP engine's binding library does not support this run time's version of "
                               "the interop interface.");

    // Looked up before the queue is registered, so a missing execute entry fails init
    // with nothing half started.
    PARLOKIT_ONCE(parlokit_library_execute_callbacks);
    const int32_t queueId = PARLOKIT_ONCE(parlokit_library_callbacks_queue_init)(1);

    try {
        c.port = std::make_unique<WakeUpPort>(&LibraryContext::onWakeUp);
        // The port exists before the worker starts and its messages are handled only
        // after this turn of the UI thread, so no wake-up is lost.
        c.worker =
            std::make_unique<WaitWorker>(SentryIsolateMessage{c.port.get(), queueId, c.opened->path()});
    } catch (...) {
        c.port.reset();
        throw;
    }
    // Published last: a queue id always comes with a running pump.
    c.isolateId = queueId;

    // Registered after the engine made its queue, so this runs before the engine's
    // own statics go away.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        std::atexit(stopAtExit);
    }
}

int32_t LibraryContext::isolateId() {
    return context().isolateId;
}

const NativeLibrary& LibraryContext::nativeLibrary() {
    UiContext& c = context();
    if (!c.native)
        c.native = c.opened ? *c.opened : NativeLibrary::open(defaultLibraryName);
    return *c.native;
}

WakeUpPort* LibraryContext::wakeUpPort() {
    return context().port.get();
}

bool LibraryContext::workerRunning() {
    const UiContext& c = context();
    return c.worker && !c.worker->finished();
}

void LibraryContext::shutdown() {
    UiContext& c = context();
    if (c.worker) {
        c.worker->requestStop();
        c.worker->join();
        c.worker.reset();
    }
    if (c.port)
        c.port->close();
    c.port.reset();
    c.opened.reset();
    c.native.reset();
    c.isolateId = -1;
    c.cache.fill(nullptr);
    c.executing = false;
    c.again = false;
}

void*& LibraryContext::cacheSlot(EntryId id) {
    return context().cache[static_cast<std::size_t>(id)];
}

void LibraryContext::onWakeUp(int message) {
    UiContext& c = context();
    if (c.executing) {
        // A listener ran an event loop of its own; the outer run drains again when it returns.
        c.again = true;
        return;
    }
    c.executing = true;
    try {
        auto execute = PARLOKIT_ONCE(parlokit_library_execute_callbacks);
        do {
            c.again = false;
            execute(c.isolateId);
        } while (c.again);
    } catch (const std::exception& e) {
        bindingTrace(QStringLiteral("callbackdbgr execute failed: ") + QString::fromUtf8(e.what()));
    }
    c.executing = false;
    if (c.worker)
        c.worker->acknowledge();
    if (message == 0 && c.worker) {
        // The worker posted its last message and is ending.
        c.worker->join();
    }
}

} // namespace parlokit
