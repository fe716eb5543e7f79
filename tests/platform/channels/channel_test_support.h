/*
 * Forwards to the shared helpers that turn the event loop or finish a task; await() consumes its
 * task.
 */
#pragma once

#include "support/run_task.h"

#include <utility>

namespace channeltest {

inline void drain(int rounds = 4) {
    testsupport::drainEvents(rounds);
}

template <typename T> T await(QCoro::Task<T>& task) {
    return testsupport::runTask(std::move(task));
}

template <typename T> T await(QCoro::Task<T>&& task) {
    return testsupport::runTask(std::move(task));
}

} // namespace channeltest
