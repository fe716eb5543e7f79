/*
 * Writes the text form of a renderer through when, whose functions stand in the order hidden,
 * loading, showing and must all return the same type.
 */
#include "parlokit/models/renderer_state.h"

namespace parlokit {

QString RendererState::toString() const {
    return when([] { return QStringLiteral("RendererState.hidden()"); },
                [] { return QStringLiteral("RendererState.loading()"); },
                [](int w, int h, int fps, int64_t textureId) {
                    // Each arg fills the lowest marker left, so the order of the chain matters.
                    return QStringLiteral("RendererState.showing(w: %1, h: %2, fps: %3, textureId: %4)")
                        .arg(w)
                        .arg(h)
                        .arg(fps)
                        .arg(textureId);
                });
}

} // namespace parlokit
