#pragma once

// The container's code for one state type (its element, its notifier base and their listener
// lists) is large and the same in every source that uses a provider of that type. A type that
// many sources use has it compiled once: PLATFORM_STATE_EXTERN(T) beside its providers, and
// PLATFORM_STATE_INSTANTIATE(T) in one source of the library that owns the type.

#include "platform/state/element_impl.h"
#include "platform/state/listener_list.h"
#include "platform/state/state_notifier.h"

#include <QPointer>
#include <QString>

#include <optional>

#define PLATFORM_STATE_EXTERN(...)                                                                           \
    extern template class platform::detail::ListenerList<__VA_ARGS__, __VA_ARGS__>;                          \
    extern template class platform::StateNotifier<__VA_ARGS__>;                                              \
    extern template class platform::detail::Element<__VA_ARGS__>

#define PLATFORM_STATE_INSTANTIATE(...)                                                                      \
    template class platform::detail::ListenerList<__VA_ARGS__, __VA_ARGS__>;                                 \
    template class platform::StateNotifier<__VA_ARGS__>;                                                     \
    template class platform::detail::Element<__VA_ARGS__>

// Plain values that sources all over the tree keep in providers; compiled in shared_states.cpp.
PLATFORM_STATE_EXTERN(bool);
PLATFORM_STATE_EXTERN(int);
PLATFORM_STATE_EXTERN(double);
PLATFORM_STATE_EXTERN(QString);
PLATFORM_STATE_EXTERN(std::optional<QString>);
PLATFORM_STATE_EXTERN(QPointer<QObject>);
