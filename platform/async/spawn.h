#pragma once

// Running coroutines nobody awaits, and keeping exceptions inside callbacks.
//
//   platform::spawn(notifier.refresh(), logger, QStringLiteral("refresh"));
//   platform::guarded(logger, QStringLiteral("tray click"), [&] { onTrayClick(); });
//
// A QCoro task starts at once and keeps running after its Task object is gone; an
// exception it raises is kept for an awaiter. spawn() awaits it on its own and logs
// that exception, so an error of a fire-and-forget task is never lost silently.

#include "platform/log/logger.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <utility>

namespace platform {

// The text of a caught exception ("unknown error" for anything not derived from std::exception).
QString exceptionText(const std::exception_ptr& error);

// Writes "<where> failed: <text>" at error level; never throws.
void logFailure(Logger& logger, const QString& where, const std::exception_ptr& error) noexcept;

// Runs f and logs whatever it throws. Returns whether f completed without an exception.
template <class F> bool guarded(Logger& logger, const QString& where, F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        logFailure(logger, where, std::current_exception());
        return false;
    }
}

namespace detail {

// Logs where the logger still exists; a task can outlive the window whose log it was given.
void logLateFailure(Logger* logger, const std::weak_ptr<const void>& lifetime, const QString& where,
                    const std::exception_ptr& error) noexcept;

template <class T>
QCoro::Task<void> runSpawned(QCoro::Task<T> task, Logger* logger, std::weak_ptr<const void> lifetime,
                             QString what) {
    try {
        co_await task;
    } catch (...) {
        logLateFailure(logger, lifetime, what, std::current_exception());
    }
}

} // namespace detail

// Lets a task run to its end without an awaiter and logs its exception. A task that ends
// after its logger is gone writes its failure to the toolkit's output instead. Beware of
// coroutine lambdas with captures: the captures die with the lambda, so pass what the
// coroutine needs as parameters.
template <class T> void spawn(QCoro::Task<T> task, Logger& logger, QString what = QStringLiteral("task")) {
    auto runner = detail::runSpawned(std::move(task), &logger, logger.lifetime(), std::move(what));
    (void)runner; // the runner frees itself when the task ends
}

} // namespace platform
