#pragma once

#include "talvano/styles/design.h"

#include <QColor>
#include <QString>
#include <QTextLayout>
#include <QWidget>

class QPainter;

#include <optional>
#include <vector>

namespace talvano {

// The text with a zero-width space before every grapheme cluster and one at the end, so a
// long word can wrap or be cut at any character; "" becomes a single zero-width space.
QString safeTileText(const QString& text);

// One text of a list row, drawn as plain text. With a non-empty query, every occurrence of
// it (ignoring case) is highlighted red, heavy and underlined, at the inherited font size;
// otherwise the text is drawn at the given size. Wraps anywhere; what does not fit ends
// with an ellipsis.
class SafeTileQueryString : public QWidget {
    Q_OBJECT
public:
    SafeTileQueryString(std::optional<QString> query, const QString& text, QColor color, Design design,
                        std::optional<int> fontWeight = std::nullopt,
                        std::optional<qreal> fontSize = std::nullopt, QWidget* parent = nullptr);

    // The safe form that is drawn.
    const QString& safeText() const { return _safeText; }
    // The highlighted ranges of the safe text (start, length), in order.
    const std::vector<std::pair<int, int>>& highlights() const { return _highlights; }
    bool isHighlighting() const { return _highlighting; }
    QFont textFont() const;
    QColor highlightColor() const;

    void setColor(QColor color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lines of the layout laid out at `width`; the layout keeps them.
    qreal layOut(QTextLayout& layout, qreal width) const;
    QList<QTextLayout::FormatRange> formats() const;
    // The text from `from` on as one line at `y`, ending with an ellipsis when it does not fit.
    void drawElided(QPainter& painter, int from, qreal y) const;

    QString _safeText;
    std::vector<std::pair<int, int>> _highlights;
    bool _highlighting = false;
    QColor _color;
    Design _design;
    std::optional<int> _weight;
    std::optional<qreal> _size;
};

} // namespace talvano
