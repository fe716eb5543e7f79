#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Misuse of the provider container: a provider used after its container or its Ref was
// disposed, a notifier asked of a provider that has none, a failed wait.
class ProviderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A provider whose factory reads itself, directly or through others. The message names
// the chain, e.g. "circular dependency between providers: a -> b -> a".
class CircularDependencyError : public ProviderError {
public:
    using ProviderError::ProviderError;
};

} // namespace platform
