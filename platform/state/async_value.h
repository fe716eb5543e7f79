#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace platform {

// The state of an asynchronous value: loading, data or error. Loading and error keep the
// previous data when there was some (a recomputation shows the old value meanwhile).
template <class T> class AsyncValue {
public:
    using ValueType = T;

    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::loading, std::move(previous), nullptr);
    }
    static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), nullptr); }
    static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::error, std::move(previous), std::move(error));
    }

    bool isLoading() const noexcept { return _kind == Kind::loading; }
    bool hasData() const noexcept { return _kind == Kind::data; }
    bool hasError() const noexcept { return _kind == Kind::error; }
    // True when a value is at hand: the data, or the previous data while loading or failed.
    bool hasValue() const noexcept { return _value.has_value(); }

    const T* valueOrNull() const noexcept { return _value ? &*_value : nullptr; }

    // The value at hand; without one, rethrows the error, or throws std::logic_error while loading.
    const T& value() const {
        if (_value) {
            return *_value;
        }
        if (_error) {
            std::rethrow_exception(_error);
        }
        throw std::logic_error("AsyncValue: still loading");
    }

    const std::exception_ptr& error() const noexcept { return _error; }

    // This state turned into loading, keeping the value at hand.
    AsyncValue toLoading() const { return loading(_value); }

    bool operator==(const AsyncValue& other) const requires std::equality_comparable<T> {
        return _kind == other._kind && _value == other._value && _error == other._error;
    }

private:
    enum class Kind { loading, data, error };

    AsyncValue(Kind kind, std::optional<T> value, std::exception_ptr error)
        : _kind(kind), _value(std::move(value)), _error(std::move(error)) {}

    Kind _kind;
    std::optional<T> _value;
    std::exception_ptr _error;
};

} // namespace platform
