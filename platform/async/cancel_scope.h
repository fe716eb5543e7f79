#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace platform {

// What an owned task's awaited work listens to, so the work stops when the task's owner
// goes: a request is aborted, a sleep ends. While the body of an owned task runs, its scope
// is the current one; an operation that can be stopped takes current() when it starts
// (before it first suspends) and registers its abort with onCancel(). UI thread only.
class CancelScope {
public:
    // Removes its callback when dropped. Move-only.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class CancelScope;
        Registration(std::weak_ptr<CancelScope> scope, std::uint64_t id)
            : _scope(std::move(scope)), _id(id) {}
        std::weak_ptr<CancelScope> _scope;
        std::uint64_t _id = 0;
    };

    // Makes the scope current for its lifetime and restores the previous one.
    class Activation {
    public:
        explicit Activation(std::shared_ptr<CancelScope> scope);
        ~Activation();
        Activation(const Activation&) = delete;
        Activation& operator=(const Activation&) = delete;

    private:
        std::shared_ptr<CancelScope> _previous;
    };

    static std::shared_ptr<CancelScope> make();
    // The scope of the owned task whose body is running now, or null.
    static std::shared_ptr<CancelScope> current();

    bool cancelled() const noexcept { return _cancelled; }

    // Runs every registered callback once, newest first; later registrations run at once.
    // A callback may drop other registrations or register new ones. Never throws.
    void cancel() noexcept;

    // Calls abort when the scope is cancelled (at once when it already is).
    [[nodiscard]] Registration onCancel(std::function<void()> abort);

private:
    CancelScope() = default;
    void remove(std::uint64_t id) noexcept;

    std::weak_ptr<CancelScope> _self;
    std::map<std::uint64_t, std::function<void()>> _callbacks;
    std::uint64_t _nextId = 0;
    bool _cancelled = false;
};

// The work an owned task waited on was stopped because the owner went away.
class CancelledError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
