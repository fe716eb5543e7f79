#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace parlokit {

// Heights of the call view's header and controls bands for a window of that height.
int headerBandHeight(int windowHeight);
int controlsBandHeight(int windowHeight);

// Where a video of w x h pixels goes in the available space, and its scale K (box height / h).
struct VideoBox {
    QRectF rect;
    double scale = 1.0;
};
// With fill the whole space at scale 1; otherwise the largest centred box of the video's
// aspect ratio. None for a video or a space without area.
std::optional<VideoBox> videoBox(QSizeF available, int w, int h, bool fill);

// The label of a conference participant's tile.
QString participantLabel(const QString& uri, const QString& selfLabel);

} // namespace parlokit
