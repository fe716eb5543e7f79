#pragma once

namespace webpane {

// Where a page's popup sits and how big it is.
struct CefRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const CefRect&) const = default;
};

} // namespace webpane
