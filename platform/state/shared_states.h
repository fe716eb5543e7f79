#pragma once

// The container's code for one state type (its element, its notifier base, their listener
// lists, the notifier's queue of changes and the container's lookup of a single provider) is
// large and the same in every source that uses a provider of that type. A type that many
// sources use has it compiled once: PLATFORM_STATE_EXTERN(T) beside its providers, and
// PLATFORM_STATE_INSTANTIATE(T) in one source of the library that owns the type.

#include "platform/state/element_impl.h"
#include "platform/state/listener_list.h"
#include "platform/state/provider_kinds.h"
#include "platform/state/providers.h"
#include "platform/state/state_holder.h"
#include "platform/state/state_notifier.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <string>

// One list of what is compiled once per type, for both macros (prefix: extern or nothing).
#define PLATFORM_STATE_ENTITIES_(prefix, ...)                                                                \
    prefix template class platform::detail::ListenerList<__VA_ARGS__, __VA_ARGS__>;                          \
    prefix template class platform::StateNotifier<__VA_ARGS__>;                                              \
    prefix template class platform::StateHolder<__VA_ARGS__>;                                                \
    prefix template class platform::detail::Element<__VA_ARGS__>;                                            \
    prefix template std::shared_ptr<platform::detail::ElementBase> platform::detail::makeElement<__VA_ARGS__>( \
        std::weak_ptr<platform::detail::ProviderCore>, const std::string&, bool, const void*);              \
    prefix template std::shared_ptr<platform::detail::Element<__VA_ARGS__>>                                  \
    platform::detail::ProviderCore::single<__VA_ARGS__>(const void*, const std::string&, bool,               \
                                                        const platform::detail::Maker<__VA_ARGS__>&);        \
    prefix template std::shared_ptr<platform::detail::Element<__VA_ARGS__>>                                  \
    platform::detail::ProviderCore::findSingle<__VA_ARGS__>(const void*) const;                              \
    prefix template void platform::detail::ProviderCore::overrideSingle<__VA_ARGS__>(                        \
        const void*, platform::detail::Maker<__VA_ARGS__>);                                                  \
    prefix template struct platform::detail::ValueKind<__VA_ARGS__, false>;                                  \
    prefix template struct platform::detail::ValueKind<__VA_ARGS__, true>;                                   \
    prefix template class platform::ProviderDescriptor<platform::detail::ValueKind<__VA_ARGS__, false>>;     \
    prefix template class platform::ProviderDescriptor<platform::detail::ValueKind<__VA_ARGS__, true>>

#define PLATFORM_STATE_EXTERN(...) PLATFORM_STATE_ENTITIES_(extern, __VA_ARGS__)
#define PLATFORM_STATE_INSTANTIATE(...) PLATFORM_STATE_ENTITIES_(, __VA_ARGS__)

// The future kind's code for future providers of T; their state, AsyncValue<T>, is shared
// with PLATFORM_STATE_EXTERN / PLATFORM_STATE_INSTANTIATE as well.
#define PLATFORM_FUTURE_KIND_EXTERN(...)                                                                     \
    extern template struct platform::detail::FutureKind<__VA_ARGS__>;                                        \
    extern template class platform::ProviderDescriptor<platform::detail::FutureKind<__VA_ARGS__>>
#define PLATFORM_FUTURE_KIND_INSTANTIATE(...)                                                                \
    template struct platform::detail::FutureKind<__VA_ARGS__>;                                               \
    template class platform::ProviderDescriptor<platform::detail::FutureKind<__VA_ARGS__>>

namespace platform {
class Box;
}

// Plain values that sources all over the tree keep in providers; compiled in shared_states.cpp.
PLATFORM_STATE_EXTERN(bool);
PLATFORM_STATE_EXTERN(int);
PLATFORM_STATE_EXTERN(double);
PLATFORM_STATE_EXTERN(QString);
PLATFORM_STATE_EXTERN(std::optional<QString>);
PLATFORM_STATE_EXTERN(QPointer<QObject>);
PLATFORM_STATE_EXTERN(std::optional<int>);
PLATFORM_STATE_EXTERN(platform::Box*); // the store's boxes, handed to the notifiers that use them
