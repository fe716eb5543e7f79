#pragma once

#include <chrono>

namespace platform {

// How a page enters over the page below it and leaves again.
struct RouteTransition {
    enum class Kind {
        none,
        // Enters from one page width to the left; the page below moves one width to the left.
        slideLeftToRight,
    };

    Kind kind = Kind::none;
    std::chrono::milliseconds duration{0};

    static RouteTransition none() { return {}; }
    static RouteTransition slideLeftToRight(std::chrono::milliseconds duration) {
        return {Kind::slideLeftToRight, duration};
    }

    bool operator==(const RouteTransition&) const = default;
};

} // namespace platform
