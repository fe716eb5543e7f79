#pragma once

#include "pbxrest/vats_api/enums.h"
#include "talvano/icons/x16x16.h"
#include "talvano/styles/design.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>

#include <cstdint>

class QPainter;

namespace talvano {

// The fonts of the contact lists.
const QFont& contactNameFont();
const QFont& contactPinFont();
const QFont& groupNameFont();

// An SVG asset (":/" + path) tinted and drawn at the size, kept in the pixmap cache: a frame of
// the list draws the same few pictures many times.
QPixmap cachedAsset(const QString& assetPath, const QColor& color, QSize size);
QPixmap cachedPicture(const SvgGenImage& image, const QColor& color, QSize size);

void paintCheckBox(QPainter& painter, const QRect& box, bool checked, bool enabled, const QColor& fill,
                   const QColor& frame);
// A chevron pointing right, turned down while open.
// `turn` 0 points right, 1 points down; between them while a tile opens or closes.
void paintChevron(QPainter& painter, const QRect& box, double turn, const QColor& color);
void paintMailIcon(QPainter& painter, const QRect& box, const QColor& color);
void paintCopyIcon(QPainter& painter, const QRect& box, const QColor& color);

} // namespace talvano
