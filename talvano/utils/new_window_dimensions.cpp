/*
 * Sizes a new window one axis at a time: its type sets a base size and screen divisors, which fit
 * weighs against the screen. The result is logged and returned; the main window type throws before
 * either.
 */
#include "talvano/utils/new_window_dimensions.h"

#include <algorithm>
#include <stdexcept>

namespace talvano {

namespace {

struct Base {
    double width;
    double height;
    double widthDivisor;
    double heightDivisor;
};

double fit(double base, double screen, double divisor) {
    // The screen's share wins only above the base: a 2560-wide screen gives chat max(400, 512) =
    // 512. A 500-high screen is below chat's base of 600, so the height becomes 500 - 100 = 400.
    const double size = std::max(base, screen / divisor);
    return size > screen ? screen - 100 : size;
}

} // namespace

std::array<double, 2> newWindowDimensions(WindowType type, const std::optional<ScreenInfo>& screen,
                                          platform::Logger& log) {
    Base base{};
    switch (type) {
    case WindowType::main:
        throw std::invalid_argument("cannot not create main window from main window");
    case WindowType::chat:
        base = {400, 600, 5, 3};
        break;
    case WindowType::fileTransfer:
        base = {700, 350, 2, 5};
        break;
    }
    double width = base.width;
    double height = base.height;
    if (screen) {
        width = fit(base.width, screen->frame.width(), base.widthDivisor);
        height = fit(base.height, screen->frame.height(), base.heightDivisor);
    }
    log.debug(QStringLiteral("opening ") + windowTypeText(type) + QStringLiteral(" window in ") +
              QString::number(width) + QStringLiteral(" x ") + QString::number(height));
    return {width, height};
}

} // namespace talvano
