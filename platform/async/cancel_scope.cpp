#include "platform/async/cancel_scope.h"

namespace platform {

namespace {
// One UI thread; a per-thread slot keeps worker threads from ever seeing it.
thread_local std::shared_ptr<CancelScope> currentScope;
} // namespace

CancelScope::Registration::Registration(Registration&& other) noexcept
    : _scope(std::move(other._scope)), _id(std::exchange(other._id, 0)) {}

CancelScope::Registration& CancelScope::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        if (const auto scope = _scope.lock()) {
            scope->remove(_id);
        }
        _scope = std::move(other._scope);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

CancelScope::Registration::~Registration() {
    if (const auto scope = _scope.lock()) {
        scope->remove(_id);
    }
}

CancelScope::Activation::Activation(std::shared_ptr<CancelScope> scope)
    : _previous(std::exchange(currentScope, std::move(scope))) {}

CancelScope::Activation::~Activation() {
    currentScope = std::move(_previous);
}

std::shared_ptr<CancelScope> CancelScope::make() {
    std::shared_ptr<CancelScope> scope(new CancelScope());
    scope->_self = scope;
    return scope;
}

std::shared_ptr<CancelScope> CancelScope::current() {
    return currentScope;
}

void CancelScope::cancel() noexcept {
    const auto keep = _self.lock();
    _cancelled = true;
    // One at a time and taken out first: a callback can end the work of the others.
    while (!_callbacks.empty()) {
        auto last = std::prev(_callbacks.end());
        auto callback = std::move(last->second);
        _callbacks.erase(last);
        try {
            callback();
        } catch (...) {
            // Stopping work has nobody to report to; the work itself reports its end.
        }
    }
}

CancelScope::Registration CancelScope::onCancel(std::function<void()> abort) {
    if (_cancelled) {
        abort();
        return {};
    }
    const auto id = ++_nextId;
    _callbacks.emplace(id, std::move(abort));
    return Registration(_self, id);
}

void CancelScope::remove(std::uint64_t id) noexcept {
    _callbacks.erase(id);
}

} // namespace platform
