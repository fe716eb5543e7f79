/*
 * Ties one picture to the shared menuKeyProvider value. A click writes the icon's own key there
 * and changes nothing else; the watch on the same value then sets _selected, which decides the
 * tint at the next paint.
 */
#include "talvano/pages/menu/menu_icon.h"

#include <QPainter>

namespace talvano {

MenuIcon::MenuIcon(platform::ProviderContainer& container, SvgGenImage icon, MenuKey menuKey,
                   QColor selection, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _menuKey(menuKey), _selection(selection),
      _watch(this, container) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this,
            [this, &container] { container.notifier(menuKeyProvider).setState(_menuKey); });
    _watch.watch(menuKeyProvider, [this](MenuKey key) {
        _selected = key == _menuKey;
        update();
    });
}

std::optional<QColor> MenuIcon::tint() const {
    return _selected ? std::optional<QColor>(_selection) : std::nullopt;
}

void MenuIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap picture =
        _icon.pixmap(tint(), BoxFit::contain, std::nullopt, iconHeight, false, devicePixelRatioF());
    // Centring needs the logical size, not the pixel count: at a device ratio of 2, a picture 40
    // pixels high counts as 20.
    const QSizeF size = picture.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), picture);
}

} // namespace talvano
