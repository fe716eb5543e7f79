#pragma once

#include "parlokit/bindings/entry_id.h"
#include "parlokit/bindings/native_library.h"

#include <QString>

#include <cstdint>

namespace parlokit {

class WakeUpPort;

// The binding runtime's state of the UI thread: the opened library, the
// callback-queue id every engine operation passes first, and the event pump.
// The wait worker keeps its own copy (WaitWorker); nothing here is shared with it.
class LibraryContext {
public:
    // Opens the library, initialises its interop layer, registers the queue,
    // starts the wait worker and listens for its wake-ups. Once per process.
    static void init(const QString& libraryPath);
    // -1 until init stored the engine's queue id.
    static int32_t isolateId();
    // Fixed at first use: the opened library, else the platform's default one.
    static const NativeLibrary& nativeLibrary();

    // An entry point looked up by name at every call.
    template <class Fn> static Fn lookup(const char* name) {
        return reinterpret_cast<Fn>(catchArgumentError(nativeLibrary(), name));
    }
    // An entry point looked up once per execution context and kept.
    template <class Fn> static Fn cached(EntryId id, const char* name) {
        void*& slot = cacheSlot(id);
        if (!slot)
            slot = catchArgumentError(nativeLibrary(), name);
        return reinterpret_cast<Fn>(slot);
    }

    // The UI thread's wake-up port (null before init or after a failed init).
    static WakeUpPort* wakeUpPort();
    // True while the wait worker runs.
    static bool workerRunning();
    // Stops and joins the wait worker and forgets the context (the process's end,
    // and tests that start the engine more than once). The library stays open.
    static void shutdown();

private:
    static void*& cacheSlot(EntryId id);
    static void onWakeUp(int message);
};

} // namespace parlokit

// An entry point of the ABI list, cached per context / looked up at every call.
#define PARLOKIT_ONCE(NAME) ::parlokit::LibraryContext::cached<NAME##_fn>(::parlokit::EntryId::NAME, #NAME)
#define PARLOKIT_EACH(NAME) ::parlokit::LibraryContext::lookup<NAME##_fn>(#NAME)
