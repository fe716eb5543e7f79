#pragma once

// The container's code for one state type (its element, its notifier base, their listener
// lists, the notifier's queue of changes and the container's lookup of a single provider) is
// large and the same in every source that uses a provider of that type. A type that many
// sources use has it compiled once: PLATFORM_STATE_EXTERN(T) beside its providers, and
// PLATFORM_STATE_INSTANTIATE(T) in one source of the library that owns the type.

#include "platform/state/element_impl.h"
#include "platform/state/listener_list.h"
#include "platform/state/state_notifier.h"

#include <QPointer>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#define PLATFORM_STATE_EXTERN(...)                                                                           \
    extern template class platform::detail::ListenerList<__VA_ARGS__, __VA_ARGS__>;                          \
    extern template class platform::StateNotifier<__VA_ARGS__>;                                              \
    extern template class platform::detail::Element<__VA_ARGS__>;                                             \
    extern template std::deque<std::pair<__VA_ARGS__, __VA_ARGS__>>::~deque();                               \
    extern template std::shared_ptr<platform::detail::Element<__VA_ARGS__>>                                  \
    platform::detail::ProviderCore::single<__VA_ARGS__>(const void*, const std::string&, bool,               \
                                                        const platform::detail::Maker<__VA_ARGS__>&);        \
    extern template std::shared_ptr<platform::detail::Element<__VA_ARGS__>>                                  \
    platform::detail::ProviderCore::findSingle<__VA_ARGS__>(const void*) const;                              \
    extern template void platform::detail::ProviderCore::overrideSingle<__VA_ARGS__>(                        \
        const void*, platform::detail::Maker<__VA_ARGS__>)

#define PLATFORM_STATE_INSTANTIATE(...)                                                                      \
    template class platform::detail::ListenerList<__VA_ARGS__, __VA_ARGS__>;                                 \
    template class platform::StateNotifier<__VA_ARGS__>;                                                     \
    template class platform::detail::Element<__VA_ARGS__>;                                                    \
    template std::deque<std::pair<__VA_ARGS__, __VA_ARGS__>>::~deque();                                      \
    template std::shared_ptr<platform::detail::Element<__VA_ARGS__>>                                         \
    platform::detail::ProviderCore::single<__VA_ARGS__>(const void*, const std::string&, bool,               \
                                                        const platform::detail::Maker<__VA_ARGS__>&);        \
    template std::shared_ptr<platform::detail::Element<__VA_ARGS__>>                                         \
    platform::detail::ProviderCore::findSingle<__VA_ARGS__>(const void*) const;                              \
    template void platform::detail::ProviderCore::overrideSingle<__VA_ARGS__>(const void*,                   \
                                                                               platform::detail::Maker<__VA_ARGS__>)

// Plain values that sources all over the tree keep in providers; compiled in shared_states.cpp.
PLATFORM_STATE_EXTERN(bool);
PLATFORM_STATE_EXTERN(int);
PLATFORM_STATE_EXTERN(double);
PLATFORM_STATE_EXTERN(QString);
PLATFORM_STATE_EXTERN(std::optional<QString>);
PLATFORM_STATE_EXTERN(QPointer<QObject>);
