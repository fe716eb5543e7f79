#pragma once

namespace parlokit {

// Size and frame rate of one video renderer, as the engine reports them.
struct RendererConfiguration {
    int width = 0;
    int height = 0;
    int fps = 0;
    bool operator==(const RendererConfiguration&) const = default;
};

} // namespace parlokit
