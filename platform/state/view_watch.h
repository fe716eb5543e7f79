#pragma once

// Binds widgets to providers.
//
//   ViewWatch _watch{this, container};                       // a member of the widget
//   _watch.watch(appStateControllerProvider, [](const AppState& s) { return s.readyForCalls; },
//                [this](bool ready) { _callButton->setEnabled(ready); });
//   _watch.watch(domainSettingsProvider, [this](const AsyncValue<DomainSettings>& v) { showSettings(v); });
//
// apply runs at once with the current value, then at most once per turn of the event loop
// with the latest value, however many changes came in between; an unchanged value is not
// applied again. Nothing runs once the owner is gone or after clear(). A provider whose
// factory throws reaches apply as an error value when apply takes AsyncValue<V> (for a
// future provider: its own AsyncValue); an apply that takes the plain value gets nothing
// and the failure is logged. A failed build is tried again by the next watch() of it.

#include "platform/async/spawn.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

namespace detail {

template <class T> struct IsAsyncValue : std::false_type {};
template <class T> struct IsAsyncValue<AsyncValue<T>> : std::true_type {};

// What apply is handed: the value itself when it is already an AsyncValue, or when apply
// takes the plain value; otherwise AsyncValue<V>, which can carry a failed build.
template <class V, class Apply>
using Delivered =
    std::conditional_t<IsAsyncValue<V>::value || !std::is_invocable_v<Apply&, const AsyncValue<V>&>, V,
                       AsyncValue<V>>;

template <class V, class D> D deliveredOf(V value) {
    if constexpr (std::is_same_v<D, V>) {
        return value;
    } else {
        return D::data(std::move(value));
    }
}

template <class P> QString watchedName(const P& provider) {
    if constexpr (requires { provider.name(); }) {
        return QString::fromStdString(provider.name());
    } else {
        return QStringLiteral("a family member");
    }
}

} // namespace detail

class ViewWatch {
public:
    // owner: the widget; nothing is applied once it is destroyed. container must outlive
    // the watches or be dropped only after clear() (subscriptions are safe either way).
    ViewWatch(QObject* owner, ProviderContainer& container);
    ~ViewWatch();
    ViewWatch(const ViewWatch&) = delete;
    ViewWatch& operator=(const ViewWatch&) = delete;

    template <class P, class Apply> void watch(const P& provider, Apply apply) {
        watch(
            provider, [](const typename P::State& s) -> const typename P::State& { return s; },
            std::move(apply));
    }

    template <class P, class Selector, class Apply>
    void watch(const P& provider, Selector selector, Apply apply) {
        using S = typename P::State;
        using V = std::decay_t<std::invoke_result_t<Selector&, const S&>>;
        using D = detail::Delivered<V, Apply>;
        static_assert(std::is_invocable_v<Apply&, const D&>,
                      "apply takes (const V&) or (const AsyncValue<V>&) of the selected value");
        auto entry = std::make_unique<Entry<V, D, Apply>>(std::move(apply));
        auto* raw = entry.get();
        std::optional<V> first;
        try {
            first.emplace(std::invoke(selector, _container.read(provider)));
            raw->subscription = _container.listen(provider, std::move(selector),
                                                  [this, raw](const V& next) { raw->changed(next, *this); });
        } catch (...) {
            const auto error = std::current_exception();
            _entries.push_back(std::move(entry));
            failed(detail::watchedName(provider), raw, error);
            return;
        }
        _entries.push_back(std::move(entry));
        raw->apply(detail::deliveredOf<V, D>(std::move(*first)), *this);
    }

    // Drops every watch: nothing queued is applied any more. The widget can watch again
    // (e.g. another call's providers) right after, also from inside an apply.
    void clear();

    // How many watches are bound; for tests and rebinding checks.
    std::size_t size() const { return _entries.size(); }

private:
    struct EntryBase {
        virtual ~EntryBase() = default;
        virtual void flush(ViewWatch& watch) = 0;
        virtual void fail(std::exception_ptr error, ViewWatch& watch) = 0;
        Subscription subscription;
    };

    template <class V, class D, class Apply> struct Entry final : EntryBase {
        explicit Entry(Apply a) : applyFn(std::move(a)) {}

        void changed(const V& next, ViewWatch& watch) {
            pending = next;
            watch.schedule();
        }
        void flush(ViewWatch& watch) override {
            if (!pending) {
                return;
            }
            V next = std::move(*pending);
            pending.reset();
            if constexpr (std::equality_comparable<V>) {
                if (last && *last == next) {
                    return;
                }
            }
            apply(detail::deliveredOf<V, D>(std::move(next)), watch);
        }
        void fail(std::exception_ptr error, ViewWatch& watch) override {
            if constexpr (std::is_same_v<D, V>) {
                if constexpr (detail::IsAsyncValue<V>::value) {
                    apply(V::error(std::move(error)), watch);
                }
            } else {
                apply(D::error(std::move(error)), watch);
            }
        }
        void apply(D value, ViewWatch& watch) {
            if constexpr (std::is_same_v<D, V>) {
                if constexpr (std::equality_comparable<V>) {
                    last = value;
                }
            } else if constexpr (std::equality_comparable<V>) {
                if (value.hasData()) {
                    last = value.value();
                } else {
                    last.reset();
                }
            }
            watch.run([&] { applyFn(value); });
        }

        Apply applyFn;
        std::optional<V> pending;
        std::optional<V> last;
    };

    void schedule();
    void refresh();
    void run(const std::function<void()>& apply);
    void failed(const QString& name, EntryBase* entry, std::exception_ptr error);

    QPointer<QObject> _owner;
    ProviderContainer& _container;
    std::vector<std::unique_ptr<EntryBase>> _entries;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    QMetaObject::Connection _ownerGone;
    std::vector<std::unique_ptr<EntryBase>> _retired; // cleared while an apply ran
    int _applying = 0;
    unsigned _generation = 0; // changes on clear(): a refresh under way stops
    bool _scheduled = false;
};

} // namespace platform
