/*
 * Pure calculations for the call screen: band heights, the video's place and scale, and the names
 * on conference tiles. They keep no widget state, so the same input gives the same result.
 */
#include "parlokit/views/video_geometry.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace parlokit {

// A 600 px window gives 86; below 490 the result stays 70, above 770 it stays 110.
int headerBandHeight(int windowHeight) {
    return static_cast<int>(std::lround(std::clamp(windowHeight / 7.0, 70.0, 110.0)));
}

int controlsBandHeight(int windowHeight) {
    return static_cast<int>(std::lround(std::clamp(windowHeight / 7.0, 80.0, 130.0)));
}

std::optional<VideoBox> videoBox(QSizeF available, int w, int h, bool fill) {
    if (available.width() <= 0 || available.height() <= 0) {
        return std::nullopt;
    }
    if (fill) {
        return VideoBox{QRectF(QPointF(0, 0), available), 1.0};
    }
    if (w <= 0 || h <= 0) {
        return std::nullopt;
    }
    // Full height is tried first, then reduced if too wide. A 1280 x 720 video in 400 x 400 would
    // be 711 wide, so it becomes 400 x 225 at y 87.5, with scale 0.3125.
    double boxWidth = available.height() * w / h;
    double boxHeight = available.height();
    if (boxWidth > available.width()) {
        boxHeight = available.height() * available.width() / boxWidth;
        boxWidth = available.width();
    }
    const QRectF rect((available.width() - boxWidth) / 2, (available.height() - boxHeight) / 2, boxWidth,
                      boxHeight);
    return VideoBox{rect, boxHeight / h};
}

QString participantLabel(const QString& uri, const QString& selfLabel) {
    if (uri.isEmpty()) {
        return selfLabel;
    }
    static const QRegularExpression withDisplay(QStringLiteral("^.+sip:(.+)@"));
    static const QRegularExpression plain(QStringLiteral("^(.+)@"));
    // Tried first, because the plain pattern would also match and keep the display name: "Bob
    // <sip:bob@host>" gives "bob". An address without @ is returned whole.
    if (const auto m = withDisplay.match(uri); m.hasMatch()) {
        return m.captured(1);
    }
    if (const auto m = plain.match(uri); m.hasMatch()) {
        return m.captured(1);
    }
    return uri;
}

} // namespace parlokit
