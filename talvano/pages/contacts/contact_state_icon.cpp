/*
 * Paints a contact's presence figure, either as a widget or straight into another painter. The
 * widget stores the latest state from the presence provider and asks for a repaint; its paint
 * event then passes that state, with the icons and the design, to the static paint(), which needs
 * no widget.
 */
#include "talvano/pages/contacts/contact_state_icon.h"

#include "talvano/pages/contacts/contact_paint.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/design_providers.h"
#include "talvano/utils/color_helpers.h"
#include "talvano/utils/user_state_helpers.h"

#include <QPainter>

namespace talvano {

ContactStateIcon::ContactStateIcon(platform::ProviderContainer& container, Contact contact, QWidget* parent)
    : QWidget(parent), _container(container), _contact(std::move(contact)) {
    setObjectName(QStringLiteral("contactStateIcon"));
    setFixedSize(boxSize, boxSize);
    // Uses the member, since the parameter of nearly the same name has already been moved from.
    _watch.watch(contactPresenceProvider(_contact), [this](pbxrest::UserState state) {
        _state = state;
        update();
    });
}

void ContactStateIcon::paint(QPainter& painter, const QRect& box, const icons::x16x16& icons,
                             pbxrest::UserState state, bool isOperator, Design design) {
    const UserStateDecor decor = userStateDecor(state, isOperator, design);
    // The layers go from back to front: figure, headset, state icon.
    painter.drawPixmap(box.topLeft(), cachedPicture(icons.userMono(), decor.color, box.size()));
    if (isOperator) {
        painter.drawPixmap(
            QRect(box.left() + 2, box.top(), 16, 16),
            cachedPicture(icons.operatorHeadphones(), getColorForText(decor.color), QSize(16, 16)));
    }
    if (decor.icon) {
        // QRect::right() is the last pixel inside, so in a box at 0 the icon covers pixels 10 to
        // 19 and ends flush with the corner. The invalid QColor keeps the icon's own colours.
        painter.drawPixmap(QRect(box.right() - 9, box.bottom() - 9, 10, 10),
                           cachedAsset(*decor.icon, QColor(), QSize(10, 10)));
    }
}

void ContactStateIcon::paintEvent(QPaintEvent*) {
    const auto icons = _container.read(iconStorageProvider);
    // Nothing is drawn while the icons are not installed.
    if (!icons || !icons->isInstalled()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRect(0, 0, boxSize, boxSize), icons->x16(), _state, _contact.isOperator,
          homeDesign(_container));
}

} // namespace talvano
