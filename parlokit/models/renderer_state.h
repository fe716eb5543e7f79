#pragma once

#include <QString>

#include <cstdint>
#include <variant>

namespace parlokit {

// Where one renderer stands: no texture, a show or hide under way, or shown by a texture.
class RendererState {
public:
    struct Hidden {
        bool operator==(const Hidden&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Showing {
        int w = 0;
        int h = 0;
        int fps = 0;
        int64_t textureId = 0;
        bool operator==(const Showing&) const = default;
    };

    RendererState() = default;
    static RendererState hidden() { return RendererState(Hidden{}); }
    static RendererState loading() { return RendererState(Loading{}); }
    static RendererState showing(int w, int h, int fps, int64_t textureId) {
        return RendererState(Showing{w, h, fps, textureId});
    }

    bool isHidden() const { return std::holds_alternative<Hidden>(_value); }
    bool isLoading() const { return std::holds_alternative<Loading>(_value); }
    // The fields while showing, else null.
    const Showing* showingValue() const { return std::get_if<Showing>(&_value); }

    // The result of the function of the variant that holds.
    template <class H, class L, class S> auto when(H&& hidden, L&& loading, S&& showing) const {
        if (const Showing* s = showingValue()) {
            return showing(s->w, s->h, s->fps, s->textureId);
        }
        if (isLoading()) {
            return loading();
        }
        return hidden();
    }

    bool operator==(const RendererState&) const = default;
    // "RendererState.hidden()", "RendererState.loading()",
    // "RendererState.showing(w: 640, h: 480, fps: 30, textureId: 1)".
    QString toString() const;

private:
    explicit RendererState(std::variant<Hidden, Loading, Showing> value) : _value(value) {}
    std::variant<Hidden, Loading, Showing> _value;
};

} // namespace parlokit
