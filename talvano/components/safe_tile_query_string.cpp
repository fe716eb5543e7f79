/*
 * Draws a text that can break between any two characters, marks the matches of a query in it and
 * ends it with an ellipsis where the height runs out. The constructor puts zero-width spaces
 * around the grapheme clusters and searches for the query in that padded form, so highlight
 * positions count those spaces and fit only _safeText. sizeHint, heightForWidth and paintEvent lay
 * the text out with the same font and formats, so what is measured matches what is drawn.
 * drawElided takes over at the last line that fits.
 */
#include "talvano/components/safe_tile_query_string.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace talvano {

namespace {
const QChar zeroWidthSpace(0x200B);

// A CSS weight (100..900) as a Qt font weight.
QFont::Weight qtWeight(int css) {
    // Qt weights use the same scale as CSS, so a clamped cast is enough: 50 becomes 100.
    return static_cast<QFont::Weight>(std::clamp(css, 100, 900));
}
} // namespace

QString safeTileText(const QString& text) {
    if (text.isEmpty()) {
        return QString(zeroWidthSpace);
    }
    QString out;
    // Room for the worst case of one space per code unit and one at the end: "ab" becomes 5 units.
    // A cluster of several units, such as a surrogate pair, stays in one piece.
    out.reserve(text.size() * 2 + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    for (int next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        out += zeroWidthSpace;
        out += QStringView(text).mid(start, next - start);
        start = next;
    }
    out += zeroWidthSpace;
    return out;
}

SafeTileQueryString::SafeTileQueryString(std::optional<QString> query, const QString& text, QColor color,
                                         Design design, std::optional<int> fontWeight,
                                         std::optional<qreal> fontSize, QWidget* parent)
    : QWidget(parent), _safeText(safeTileText(text)), _color(color), _design(design), _weight(fontWeight),
      _size(fontSize) {
    // An empty query must not reach the search: it would become a lone zero-width space, and a
    // step of size - 1 = 0 would find the same match for ever. A query without a match still
    // counts as highlighting.
    _highlighting = query && !query->isEmpty();
    if (_highlighting) {
        const QString safeQuery = safeTileText(*query);
        // A match may begin only on a cluster's zero-width space; the search steps past
        // each match so that occurrences do not overlap.
        for (int at = _safeText.indexOf(safeQuery, 0, Qt::CaseInsensitive); at >= 0;
             at = _safeText.indexOf(safeQuery, at + safeQuery.size() - 1, Qt::CaseInsensitive)) {
            // Neighbouring matches share a space: "a" in "aa" is found at 0 and 2, each 3 long.
            _highlights.emplace_back(at, safeQuery.size());
        }
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont SafeTileQueryString::textFont() const {
    QFont f = font();
    if (_weight) {
        f.setWeight(qtWeight(*_weight));
    }
    // The highlighted form keeps the inherited size.
    if (_size && !_highlighting) {
        f.setPointSizeF(*_size);
    }
    return f;
}

QColor SafeTileQueryString::highlightColor() const {
    return QColor::fromRgba(_design == Design::korvel ? 0xFFF86167 : 0xFFCD3C14);
}

void SafeTileQueryString::setColor(QColor color) {
    _color = color;
    update();
}

QList<QTextLayout::FormatRange> SafeTileQueryString::formats() const {
    QList<QTextLayout::FormatRange> ranges;
    for (const auto& [start, length] : _highlights) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setForeground(highlightColor());
        range.format.setFontWeight(900);
        range.format.setFontUnderline(true);
        ranges << range;
    }
    return ranges;
}

qreal SafeTileQueryString::layOut(QTextLayout& layout, qreal width) const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setFont(textFont());
    layout.setFormats(formats());
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QSize SafeTileQueryString::sizeHint() const {
    // Measured as drawn: the highlighted runs are heavier, so wider, than the plain font.
    QTextLayout layout(_safeText, textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    // The line was given no width; endLayout lays it out without a limit, so it is measured only
    // after this call.
    layout.endLayout();
    const qreal height = std::max(line.height(), QFontMetricsF(textFont()).height());
    return QSize(int(std::ceil(line.naturalTextWidth())) + 1, int(std::ceil(height)));
}

QSize SafeTileQueryString::minimumSizeHint() const {
    const QFontMetricsF metrics(textFont());
    return QSize(int(std::ceil(metrics.averageCharWidth())), int(std::ceil(metrics.height())));
}

int SafeTileQueryString::heightForWidth(int width) const {
    QTextLayout layout(_safeText);
    return int(std::ceil(layOut(layout, width)));
}

void SafeTileQueryString::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(_color);
    QTextLayout layout(_safeText);
    layOut(layout, width());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const bool lastThatFits = i + 1 < layout.lineCount() && line.y() + 2 * line.height() > height();
        // Stops at a line taller than the one before it; the first line is drawn even when it is
        // too tall.
        if (line.y() + line.height() > height() + 0.5 && i > 0) {
            break;
        }
        if (lastThatFits || (i == 0 && layout.lineCount() > 1 && line.height() * 2 > height())) {
            // The rest does not fit: this line ends with an ellipsis.
            drawElided(painter, line.textStart(), line.y());
            break;
        }
        line.draw(&painter, QPointF(0, 0));
    }
}

void SafeTileQueryString::drawElided(QPainter& painter, int from, qreal y) const {
    // The rest on one line, cut where it leaves room for the ellipsis as drawn, highlights kept.
    const QString rest = _safeText.mid(from);
    QList<QTextLayout::FormatRange> shifted;
    for (auto range : formats()) {
        const int end = range.start + range.length;
        if (end <= from) {
            continue;
        }
        // Positions become relative to the cut: with from 10, a range at 8 of length 5 ends at 13
        // and becomes start 0, length 3.
        range.start = std::max(range.start, from) - from;
        range.length = end - from - range.start;
        shifted << range;
    }
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    QTextLayout full(rest, textFont());
    full.setTextOption(option);
    full.setFormats(shifted);
    full.beginLayout();
    const QTextLine whole = full.createLine();
    full.endLayout();
    QString shown = rest;
    // A rest that fits on one line is drawn as it is, without an ellipsis.
    if (whole.naturalTextWidth() > width()) {
        const QString ellipsis(QChar(0x2026));
        const qreal room =
            std::max<qreal>(0, width() - QFontMetricsF(textFont()).horizontalAdvance(ellipsis));
        int fit = whole.xToCursor(room, QTextLine::CursorBetweenCharacters);
        // xToCursor gives the nearest position, which may lie past the room, so step back. At 0
        // only the ellipsis is left.
        while (fit > 0 && whole.cursorToX(fit) > room) {
            --fit;
        }
        shown = rest.left(fit) + ellipsis;
        QList<QTextLayout::FormatRange> kept;
        for (auto range : shifted) {
            // The kept ranges end no later than the cut, so the ellipsis is drawn in the plain
            // font it was measured with.
            if (range.start < fit) {
                range.length = std::min(range.length, fit - range.start);
                kept << range;
            }
        }
        shifted = kept;
    }
    QTextLayout cut(shown, textFont());
    cut.setTextOption(option);
    cut.setFormats(shifted);
    cut.beginLayout();
    (void)cut.createLine();
    cut.endLayout();
    cut.draw(&painter, QPointF(0, y));
}

} // namespace talvano
