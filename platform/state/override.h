#pragma once

#include <functional>
#include <utility>

namespace platform {

namespace detail {
class ProviderCore;
}

// A replacement of one provider's factory (or one family member's, or a whole family's)
// in one container; made by the descriptors' overrideWith / overrideWithValue and given
// to the ProviderContainer's constructor.
class Override {
public:
    explicit Override(std::function<void(detail::ProviderCore&)> install) : _install(std::move(install)) {}
    void installInto(detail::ProviderCore& core) const { _install(core); }

private:
    std::function<void(detail::ProviderCore&)> _install;
};

} // namespace platform
