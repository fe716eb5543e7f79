/*
 * Forwards lines that arrive on the engine's threads to one application log, on the thread that
 * installed it. The callback, install and remove share the current target behind a mutex. The
 * callback only queues work on the target's QObject, and the logging happens later in that
 * object's thread.
 */
#include "parlokit/bindings/engine_log.h"

#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/native_library.h"

#include "platform/parlo/parlo_log_sink.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

namespace parlokit {

namespace {

struct Target {
    platform::Logger* log = nullptr;
    // Queued lines die with it.
    std::unique_ptr<QObject> context;
};

std::mutex targetMutex;
std::unique_ptr<Target> target;

// Any number other than 0, 1 or 2, negative ones included, counts as an error.
platform::LogLevel levelOf(int32_t level) {
    switch (level) {
    case 0:
        return platform::LogLevel::debug;
    case 1:
        return platform::LogLevel::info;
    case 2:
        return platform::LogLevel::warning;
    default:
        return platform::LogLevel::error;
    }
}

// On the engine's threads.
void onLine(void*, int32_t level, const char* line) {
    std::lock_guard lock(targetMutex);
    if (!target || !line)
        return;
    // The text is copied here, so nothing queued refers to the engine's buffer.
    QMetaObject::invokeMethod(
        target->context.get(),
        [log = target->log, alive = target->log->lifetime(), level = levelOf(level),
         text = QStringLiteral("engine: ") + QString::fromUtf8(line)] {
            if (!alive.expired())
                log->log(level, text);
        },
        Qt::QueuedConnection);
}

parlo_set_log_sink_fn sinkSetter() {
    try {
        return reinterpret_cast<parlo_set_log_sink_fn>(LibraryContext::nativeLibrary().lookup("parlo_set_log_sink"));
    } catch (...) {
        return nullptr; // an engine without one
    }
}

} // namespace

void EngineLog::install(platform::Logger& log) {
    auto setter = sinkSetter();
    if (!setter)
        return;
    auto next = std::make_unique<Target>();
    next->log = &log;
    next->context = std::make_unique<QObject>();
    {
        std::lock_guard lock(targetMutex);
        target = std::move(next);
    }
    // Set after the target is stored, so the first line already finds one.
    setter(&onLine, nullptr);
}

void EngineLog::remove(const platform::Logger& log) {
    std::unique_ptr<Target> gone;
    {
        std::lock_guard lock(targetMutex);
        if (!target || target->log != &log)
            return;
        // Moved out under the lock but destroyed at return, after the sink is cleared; a line
        // arriving in between finds no target and is dropped.
        gone = std::move(target);
    }
    if (auto setter = sinkSetter())
        setter(nullptr, nullptr);
}

} // namespace parlokit
