/*
 * Paints a record's times, buffered part and position, and turns a drag with the left button into
 * one seek. setPositions supplies the player's values; during a drag _dragValue takes the thumb
 * over, and the release drops it and calls the callback once. Painting and mouse handling share
 * trackRect, so milliseconds and pixels convert the same way in both directions.
 */
#include "talvano/pages/history/seek_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace talvano {

namespace {

// The standard text of a duration: hours, minutes, seconds and six digits of fraction.
QString standardDurationText(std::chrono::milliseconds d) {
    // Negative durations count as zero. 65250 ms gives "0:01:05.250000".
    const qint64 ms = std::max<qint64>(d.count(), 0);
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg((ms % 1000) * 1000, 6, 10, QLatin1Char('0'));
}

} // namespace

QString seekBarTimeText(std::chrono::milliseconds duration) {
    // Drops the fraction, and the hours when they are zero: "0:01:05.250000" becomes "01:05",
    // while "1:02:05.000000" becomes "1:02:05".
    static const QRegularExpression pattern(QStringLiteral(R"(((^0*[1-9]\d*:)?\d{2}:\d{2})\.\d+$)"));
    const QString text = standardDurationText(duration);
    const auto match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

SeekBar::SeekBar(std::chrono::milliseconds duration, ChangeEnd onChangeEnd, QWidget* parent)
    : QWidget(parent), _duration(duration), _onChangeEnd(std::move(onChangeEnd)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(36);
}

void SeekBar::setPositions(std::chrono::milliseconds position, std::chrono::milliseconds bufferedPosition) {
    // Spares a repaint when several player signals bring the same values.
    if (position == _position && bufferedPosition == _buffered) {
        return;
    }
    _position = position;
    _buffered = bufferedPosition;
    update();
}

qint64 SeekBar::positionValue() const {
    const double value = _dragValue ? *_dragValue : static_cast<double>(_position.count());
    // Capped because the player can run past the entry's whole seconds: at 12400 ms of a 12000 ms
    // bar the thumb stays at the end.
    return std::min<qint64>(static_cast<qint64>(value), _duration.count());
}

qint64 SeekBar::bufferedValue() const {
    return std::min<qint64>(_buffered.count(), _duration.count());
}

QString SeekBar::timesText() const {
    // Uses the player's position and not the drag, so the text keeps following playback while the
    // thumb is moved.
    return seekBarTimeText(_position) + QLatin1Char('/') + seekBarTimeText(_duration);
}

QRect SeekBar::trackRect() const {
    // The 8 pixels at each side leave room for the thumb of radius 5 at both ends.
    return QRect(8, 22, std::max(0, width() - 16), 4);
}

double SeekBar::valueAt(int x) const {
    const QRect track = trackRect();
    // Guards the division below against a track without width; a record without length has only
    // the value 0.
    if (track.width() <= 0 || _duration.count() <= 0) {
        return 0.0;
    }
    // With a width of 216 the track is 200 wide, so x = 58 is a quarter of it: 15000 of 60000 ms.
    // Clamping lets a drag leave the bar and hold at its end.
    const double fraction = std::clamp((x - track.left()) / static_cast<double>(track.width()), 0.0, 1.0);
    return fraction * static_cast<double>(_duration.count());
}

void SeekBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setPointSizeF(8);
    p.setFont(small);
    p.setPen(QColor(0xAA, 0xAA, 0xAA));
    p.drawText(QRect(20, 4, width() - 20, 14), Qt::AlignLeft | Qt::AlignTop, timesText());

    const QRect track = trackRect();
    const double max = static_cast<double>(_duration.count());
    // The inverse of valueAt; a zero duration puts everything at the left edge.
    auto xOf = [&](double value) { return track.left() + (max > 0 ? value / max : 0.0) * track.width(); };
    // The buffered part: blue on light grey, a track half as high as the default.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    p.drawRoundedRect(QRectF(track).adjusted(0, 1, 0, -1), 1, 1);
    p.setBrush(QColor(0x33, 0xA6, 0xF3));
    p.drawRoundedRect(QRectF(track.left(), track.top() + 1,
                             xOf(static_cast<double>(bufferedValue())) - track.left(), track.height() - 2),
                      1, 1);
    // The position: the played part and the round thumb of radius 5.
    const double at = xOf(static_cast<double>(positionValue()));
    p.setBrush(palette().color(QPalette::Highlight));
    p.drawRoundedRect(QRectF(track.left(), track.top(), at - track.left(), track.height()), 2, 2);
    p.drawEllipse(QPointF(at, track.center().y() + 0.5), 5, 5);
}

void SeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A press moves the thumb at once but does not seek yet. A set _dragValue is also the sign
    // that a drag is under way.
    _dragValue = valueAt(event->position().toPoint().x());
    update();
}

void SeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragValue) {
        return;
    }
    _dragValue = valueAt(event->position().toPoint().x());
    update();
}

void SeekBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!_dragValue || event->button() != Qt::LeftButton) {
        return;
    }
    const double released = valueAt(event->position().toPoint().x());
    // Cleared before the callback, so positions the player reports in answer to the seek are
    // shown. Until then the thumb stands at the last known position.
    _dragValue.reset();
    update();
    if (_onChangeEnd) {
        _onChangeEnd(std::chrono::milliseconds(std::llround(released)));
    }
}

} // namespace talvano
