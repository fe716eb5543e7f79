#pragma once

#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

namespace channeltest {

// Runs the event loop until everything queued so far (and what that queues
// in turn, up to `rounds` levels) has run.
inline void drain(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Runs the event loop until the task ends; rethrows what it threw (the
// library's own waitFor never returns when the task throws).
template <typename T> T await(QCoro::Task<T>& task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result = co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

template <typename T> T await(QCoro::Task<T>&& task) {
    return await(task);
}

} // namespace channeltest
