/*
 * Runs one background thread that blocks in the engine's wait call and turns the results into
 * posts on the start message's reply port: 1 when callbacks are queued, 0 when the engine stopped
 * or the set-up failed. After each 1 the thread sleeps until acknowledge() clears _inFlight, so
 * the next wait starts only once the last wake-up was handled. _mutex guards _inFlight and
 * _interrupt, _wake ends the sleeps early, and _stop is read again after each blocking step.
 */
#include "parlokit/bindings/wait_worker.h"

#include "parlokit/bindings/binding_trace.h"
#include "parlokit/bindings/native_library.h"
#include "parlokit/bindings/wait_callback_result.h"
#include "parlokit/bindings/wake_up_port.h"

#include "platform/parlo/parlo_abi.h"
#include "platform/parlo/parlo_wait_interrupt.h"

#include <chrono>
#include <exception>

namespace parlokit {

namespace {
// A wait result the engine must not give is treated as a time-out after this
// pause, so a broken engine cannot make the worker spin.
constexpr auto oddResultPause = std::chrono::milliseconds(50);
} // namespace

WaitWorker::WaitWorker(SentryIsolateMessage start) : _start(std::move(start)) {
    // Started in the body, when all members are initialised, because run() uses the mutex and the
    // flags at once.
    _thread = std::thread([this] { run(); });
}

WaitWorker::~WaitWorker() {
    requestStop();
    join();
}

void WaitWorker::requestStop() {
    {
        std::lock_guard lock(_mutex);
        // Set under the mutex, so a sleeper cannot miss it between testing its condition and
        // falling asleep.
        _stop.store(true);
        // The engine may wait long for its next event: the wait returns now instead.
        if (_interrupt)
            _interrupt(_start.queueId);
    }
    _wake.notify_all();
}

void WaitWorker::join() {
    // A thread that joined itself would wait for ever; after a first join the thread is no longer
    // joinable, so a second call does nothing.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id())
        _thread.join();
}

void WaitWorker::acknowledge() {
    {
        std::lock_guard lock(_mutex);
        _inFlight = false;
    }
    _wake.notify_all();
}

void WaitWorker::pause() {
    std::unique_lock lock(_mutex);
    _wake.wait_for(lock, oddResultPause, [this] { return _stop.load(); });
}

void WaitWorker::run() {
    parlokit_library_wait_for_callbacks_fn wait = nullptr;
    try {
        // The worker's own opened library, by the same rule as the UI thread's.
        NativeLibrary library = NativeLibrary::open(_start.libraryPath);
        wait = reinterpret_cast<parlokit_library_wait_for_callbacks_fn>(
            catchArgumentError(library, "parlokit_library_wait_for_callbacks"));
        parlo_interrupt_wait_fn interrupt = nullptr;
        try {
            interrupt = reinterpret_cast<parlo_interrupt_wait_fn>(library.lookup("parlo_interrupt_wait"));
        } catch (const std::exception&) {
            // an engine without it: a stop waits for the wait's own time-out
        }
        std::lock_guard lock(_mutex);
        _interrupt = interrupt;
        // A stop that came before _interrupt was set had nothing to call, so the interruption is
        // made up for here.
        if (_stop.load() && _interrupt)
            _interrupt(_start.queueId);
    } catch (const std::exception& e) {
        bindingTrace(QStringLiteral("wait worker: ") + QString::fromUtf8(e.what()));
        if (!_stop.load())
            _start.replyPort->post(0);
        _finished.store(true);
        return;
    }
    bool oddResultTraced = false;
    for (;;) {
        uint8_t value = wait(_start.queueId);
        if (_stop.load())
            break;
        auto result = waitCallbackResultFromNative(value);
        // A value of 7, say, gives no result: it is traced the first time only, then the loop
        // pauses 50 ms and waits again.
        if (!result) {
            if (!oddResultTraced) {
                bindingTrace(QStringLiteral("wait worker: the engine's wait returned %1; taken as a time-out")
                                 .arg(value));
                oddResultTraced = true;
            }
            pause();
            if (_stop.load())
                break;
            continue;
        }
        if (*result == WaitCallbackResult::hasIncoming) {
            {
                std::lock_guard lock(_mutex);
                // Set before the post: set after it, the flag could overwrite a quick
                // acknowledge() and leave the worker asleep.
                _inFlight = true;
            }
            _start.replyPort->post(1);
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return !_inFlight || _stop.load(); });
            if (_stop.load())
                break;
        } else if (*result == WaitCallbackResult::stopped) {
            _start.replyPort->post(0);
            break;
        }
    }
    {
        std::lock_guard lock(_mutex);
        _interrupt = nullptr;
    }
    _finished.store(true);
}

} // namespace parlokit
