/*
 * Shows the own presence as a coloured circle with a white picture on it and a tooltip. The watch
 * picks the presence text out of the app state, and presenceChanged turns it into colour and
 * tooltip and asks for a repaint, so paintEvent needs just the stored colour. The text stays in
 * _presence so that a language change can set the tooltip again without reading the state.
 */
#include "talvano/pages/operator_control/operator_icon.h"

#include "talvano/state/app_state_notifier.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/utils/status_color.h"
#include "talvano/utils/user_state_helpers.h"

#include <QEvent>
#include <QPainter>

namespace talvano {

OperatorIcon::OperatorIcon(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _texts(container.read(localizationsProvider)),
      _picture(installedIcons(container)->x16().headphonesMicro()), _watch(this, container) {
    setFixedSize(iconSize, iconSize);
    _watch.watch(
        appStateControllerProvider,
        [](const AppState& s) {
            return s.appPresence ? std::optional<QString>(s.appPresence->statusText) : std::nullopt;
        },
        [this](const std::optional<QString>& presence) { presenceChanged(presence); });
}

void OperatorIcon::presenceChanged(const std::optional<QString>& presence) {
    _presence = presence;
    // A missing presence is passed on as an empty optional, here and for the tooltip, so the
    // helpers decide its colour and name.
    _color = pjStatusToColor(presence);
    setToolTip(userStateToString(stringToUserState(presence), *_texts));
    update();
}

void OperatorIcon::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(userStateToString(stringToUserState(_presence), *_texts));
    }
    QWidget::changeEvent(event);
}

void OperatorIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawEllipse(QRectF(rect()));
    const QPixmap picture = _picture.pixmap(QColor(Qt::white), BoxFit::contain, pictureSize, pictureSize,
                                            false, devicePixelRatioF());
    // Whole-number division: (45 - 20) / 2 = 12, which leaves 12 at the left and top and 13 at the
    // right and bottom.
    const QPoint at((width() - pictureSize) / 2, (height() - pictureSize) / 2);
    painter.drawPixmap(QRect(at, QSize(pictureSize, pictureSize)), picture);
}

} // namespace talvano
