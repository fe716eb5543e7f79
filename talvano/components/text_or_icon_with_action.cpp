/*
 * Shows a text or an icon that changes colour under the pointer and reacts to a click. The outer
 * widget handles the pointer, the tooltip and the click, while an inner body only draws and is
 * recoloured from outside. On a left click the given action runs, or else a call is placed through
 * the app state notifier found in the container.
 */
#include "talvano/components/text_or_icon_with_action.h"

#include "talvano/components/safe_tile_query_string.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/design_providers.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <stdexcept>

namespace talvano {

// Text wins when both are given. The size is the font size for text; for an icon its fraction is
// cut off, so 14.6 becomes 14.
TexOrActionBody::TexOrActionBody(std::optional<QString> text, std::optional<SvgGenImage> icon, qreal size,
                                 std::optional<QString> query, QColor color, Design design, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (text) {
        _text = new SafeTileQueryString(query, *text, color, design, 600, size, this);
        layout->addWidget(_text);
    } else if (icon) {
        _icon = icon->svg(color, BoxFit::contain, std::nullopt, int(size), false, this);
        layout->addWidget(_icon);
    }
    // Lets pointer events pass through to the enclosing widget, which is where clicks are handled.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// At most one of the two views exists, so the null checks pick the one to recolour.
void TexOrActionBody::setColor(QColor color) {
    if (_text) {
        _text->setColor(color);
    }
    if (_icon) {
        _icon->setColor(color);
    }
}

TextOrIconWithAction::TextOrIconWithAction(platform::ProviderContainer& container, Args args, QWidget* parent)
    : QWidget(parent), _container(container), _args(std::move(args)) {
    // Tests the member, since the parameter has been moved from by now.
    if (!_args.text && !_args.icon) {
        throw std::invalid_argument("Either text or icon must not be null");
    }
    _current = _args.color;
    // Read once for the body; a later change of design does not reach an existing widget.
    const Design design = installedDesign(_container)->colors().design();
    _body = new TexOrActionBody(_args.text, _args.icon, _args.size, _args.query, _current, design, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_body);
    if (_args.maxWidth) {
        setMaximumWidth(*_args.maxWidth);
    }
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void TextOrIconWithAction::setColors(QColor color, QColor hoverColor) {
    _args.color = color;
    _args.hoverColor = hoverColor;
}

// Colours are taken from the arguments at each enter and leave, which is how a change made by
// setColors gets to the body.
void TextOrIconWithAction::enterEvent(QEnterEvent* event) {
    _current = _args.hoverColor;
    _body->setColor(_current);
    QWidget::enterEvent(event);
}

void TextOrIconWithAction::leaveEvent(QEvent* event) {
    _current = _args.color;
    _body->setColor(_current);
    QWidget::leaveEvent(event);
}

// Qt delivers tooltip requests as plain events. Returning true ends the handling here; without a
// tooltip the base class decides. With a font height of 16 the text is placed at y = -26, relative
// to the top edge.
bool TextOrIconWithAction::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && _args.tooltip) {
        // Above the view, 10 away.
        const QPoint at = mapToGlobal(QPoint(0, -10 - fontMetrics().height()));
        QToolTip::showText(at, *_args.tooltip, this);
        return true;
    }
    return QWidget::event(event);
}

void TextOrIconWithAction::mouseReleaseEvent(QMouseEvent* event) {
    // The click counts on release and only inside the widget, so a user can back out by dragging
    // off before letting go.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    // An action replaces the call entirely; the return keeps both from happening.
    if (_args.action) {
        _args.action();
        return;
    }
    (void)_container.notifier(appStateControllerProvider).placeCall(_args.callDetails);
}

} // namespace talvano
