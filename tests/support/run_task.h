#pragma once

// Runs a coroutine to its end on a nested event loop, bounded in time, for tests.

#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace testsupport {

// Gives back the task's value or rethrows what it threw; throws when it has not
// ended within the limit. (QCoro's own waitFor never returns when a task throws.)
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if constexpr (std::is_void_v<T>) {
        auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        };
        (void)runTask(wrapped(std::move(task)), limit);
    } else {
        std::optional<T> result;
        std::exception_ptr error;
        bool done = false;
        QEventLoop loop;
        // Arguments instead of captures: a lambda coroutine's captures can dangle after it suspends.
        auto body = [](QCoro::Task<T> t, std::optional<T>* out, std::exception_ptr* err, bool* finished,
                       QEventLoop* l) -> QCoro::Task<> {
            try {
                out->emplace(co_await std::move(t));
            } catch (...) {
                *err = std::current_exception();
            }
            *finished = true;
            l->quit();
        };
        auto running = body(std::move(task), &result, &error, &done, &loop);
        if (!done) {
            QTimer::singleShot(limit, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (!done) {
            throw std::runtime_error("task did not finish in time");
        }
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*result);
    }
}

// Runs the event loop until everything queued so far (and what that queues in
// turn, up to `rounds` levels) has run.
inline void drainEvents(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace testsupport
