#pragma once

#include "platform/async/completer.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

// Runs work on a pool thread and completes on the UI thread, which owns the completion, with its
// result (or its error, thrown again there). The work shares nothing with the UI thread but what
// it was given; the UI thread only waits.
template <class T> QCoro::Task<T> onWorker(std::function<T()> work) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    Completer done;
    QThreadPool::globalInstance()->start([work = std::move(work), outcome, done]() mutable {
        try {
            outcome->value = work();
        } catch (...) {
            outcome->error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done]() mutable { done.complete(); }, Qt::QueuedConnection);
    });
    co_await done.future();
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return std::move(*outcome->value);
}

} // namespace platform
