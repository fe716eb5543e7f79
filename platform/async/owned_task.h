#pragma once

// A coroutine bound to the life of a QObject (usually the widget that started it).
//
//   platform::OwnedTask ContactsPage::reload() {         // a member coroutine of the widget
//       auto loading = _api.contactBooks();              // named first (await_rules.h)
//       auto books = co_await std::move(loading);
//       _list->show(books);                              // never runs once the page is gone
//   }
//   platform::spawnFor(this, reload(), log);
//
// The body starts only in spawnFor. When the owner is destroyed while the body waits, the
// work it waits on is stopped (a RestClient request is aborted, a TimerFactory sleep ends)
// and the body is not resumed at all, neither with the result nor with the error: its
// frame is destroyed instead, so no catch block and no code after the co_await runs. The
// frame's locals are destroyed then, so a local must not refer to the owner's children.
// Start the awaited work inside the body (not as an argument made before spawnFor): only
// what starts while the body runs is stopped with it.
// An exception the body lets escape is logged. Only spawnFor runs an OwnedTask; inner
// helpers stay QCoro::Task and are awaited from the body.

#include "platform/async/cancel_scope.h"
#include "platform/async/spawn.h"
#include "platform/log/logger.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

class OwnedTask;

namespace detail {

struct OwnedPromise;

// The coroutine handed to the awaited work as its continuation: it resumes the owned body,
// or destroys it when the owner is gone.
struct OwnedResumer {
    struct promise_type {
        OwnedResumer get_return_object() noexcept {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

void continueOwned(std::coroutine_handle<OwnedPromise> owned) noexcept;

inline OwnedResumer resumeOwned(std::coroutine_handle<OwnedPromise> owned) {
    continueOwned(owned);
    co_return;
}

template <class A>
concept HasMemberCoAwait = requires(A&& a) {
    std::forward<A>(a).operator co_await();
};
template <class A>
concept IsAwaiter = requires(A& a, std::coroutine_handle<> h) {
    { a.await_ready() } -> std::convertible_to<bool>;
    a.await_suspend(h);
    a.await_resume();
};
template <class A>
concept HasQCoroAwaiter = requires {
    typename QCoro::detail::awaiter_type<std::remove_cvref_t<A>>::type;
};

template <class A> decltype(auto) awaiterOf(A&& awaitable) {
    if constexpr (HasMemberCoAwait<A>) {
        return std::forward<A>(awaitable).operator co_await();
    } else if constexpr (IsAwaiter<std::remove_cvref_t<A>>) {
        return std::remove_cvref_t<A>(std::forward<A>(awaitable));
    } else {
        static_assert(HasQCoroAwaiter<A>, "not awaitable in an OwnedTask");
        return QCoro::detail::awaiter_type_t<std::remove_cvref_t<A>>{awaitable};
    }
}

// Wraps every co_await of an owned body: the body's continuation goes through OwnedResumer.
template <class Inner> struct OwnedAwaiter {
    Inner inner;

    bool await_ready() { return inner.await_ready(); }

    auto await_suspend(std::coroutine_handle<OwnedPromise> owned) {
        auto resumer = resumeOwned(owned).handle;
        using R = decltype(inner.await_suspend(std::coroutine_handle<>(resumer)));
        try {
            if constexpr (std::is_void_v<R>) {
                inner.await_suspend(std::coroutine_handle<>(resumer));
            } else if constexpr (std::is_same_v<R, bool>) {
                if (!inner.await_suspend(std::coroutine_handle<>(resumer))) {
                    resumer.destroy(); // the result is ready: the body goes on at once
                    return false;
                }
                return true;
            } else {
                return inner.await_suspend(std::coroutine_handle<>(resumer));
            }
        } catch (...) {
            resumer.destroy();
            throw;
        }
    }

    decltype(auto) await_resume() { return inner.await_resume(); }
};

struct OwnedPromise {
    OwnedTask get_return_object() noexcept;
    std::suspend_always initial_suspend() const noexcept { return {}; }
    std::suspend_never final_suspend() const noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept {
        if (logger) {
            logFailure(*logger, what, std::current_exception());
        }
    }

    template <class A> auto await_transform(A&& awaitable) {
        using Inner = std::remove_cvref_t<decltype(awaiterOf(std::forward<A>(awaitable)))>;
        return OwnedAwaiter<Inner>{awaiterOf(std::forward<A>(awaitable))};
    }

    ~OwnedPromise() { QObject::disconnect(ownerGone); }

    Logger* logger = nullptr;
    QString what;
    std::shared_ptr<CancelScope> scope;
    QMetaObject::Connection ownerGone;
};

} // namespace detail

// The return type of a coroutine that spawnFor runs. Move-only; dropped unstarted, the
// coroutine never runs.
class [[nodiscard]] OwnedTask {
public:
    using promise_type = detail::OwnedPromise;

    OwnedTask(OwnedTask&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    OwnedTask& operator=(OwnedTask&&) = delete;
    OwnedTask(const OwnedTask&) = delete;
    OwnedTask& operator=(const OwnedTask&) = delete;
    ~OwnedTask() {
        if (_handle) {
            _handle.destroy();
        }
    }

private:
    friend struct detail::OwnedPromise;
    friend void spawnFor(QObject* owner, OwnedTask task, Logger& logger, QString what);
    explicit OwnedTask(std::coroutine_handle<detail::OwnedPromise> handle) : _handle(handle) {}

    std::coroutine_handle<detail::OwnedPromise> _handle;
};

inline OwnedTask detail::OwnedPromise::get_return_object() noexcept {
    return OwnedTask(std::coroutine_handle<OwnedPromise>::from_promise(*this));
}

// Starts the task, bound to owner (see above). The logger must outlive the task; with a
// null or already destroyed owner the task does not run.
void spawnFor(QObject* owner, OwnedTask task, Logger& logger, QString what = QStringLiteral("task"));

} // namespace platform
