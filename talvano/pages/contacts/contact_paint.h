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

// The presence figure of a domain user: the user glyph in the state's colour, the headset of
// an operator over it, the state's icon at the lower right.
void paintContactStateIcon(QPainter& painter, const QRect& box, const icons::x16x16& icons,
                           pbxrest::UserState state, bool isOperator, Design design);
// The unread-messages badge: the message picture in the alert red with the count over it.
void paintUnreadBadge(QPainter& painter, const QRect& box, std::int64_t count, Design design);
void paintCheckBox(QPainter& painter, const QRect& box, bool checked, bool enabled, const QColor& fill,
                   const QColor& frame);
// A chevron pointing right, turned down while open.
// `turn` 0 points right, 1 points down; between them while a tile opens or closes.
void paintChevron(QPainter& painter, const QRect& box, double turn, const QColor& color);
void paintMailIcon(QPainter& painter, const QRect& box, const QColor& color);
void paintCopyIcon(QPainter& painter, const QRect& box, const QColor& color);

} // namespace talvano
