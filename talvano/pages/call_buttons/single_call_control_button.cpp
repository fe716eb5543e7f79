/*
 * Draws one call action as a round button with an accent circle when activated or performing, plus
 * a ring and a fading picture while performing. The owner sets these states through setActivated
 * and setPerformingAction; a click runs the supplied performAction and changes no state here. The
 * layout action has a menu button instead of a picture, and its entries switch the conference
 * layout directly. Circle, picture, ring and menu button all take their place from circle().
 */
#include "talvano/pages/call_buttons/single_call_control_button.h"

#include "parlokit/providers/call_providers.h"
#include "talvano/components/animations.h"
#include "talvano/components/spin_kit.h"
#include "talvano/pages/call_buttons/call_view_kit.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace talvano {

QString layoutToString(parlokit::ConferenceLayout layout, const TalvanoLocalizations& texts) {
    switch (layout) {
    case parlokit::ConferenceLayout::grid:
        return texts.ConferenceGrid();
    case parlokit::ConferenceLayout::oneBigWithSmall:
        return texts.ConferenceOneBigWithSmall();
    case parlokit::ConferenceLayout::oneBig:
        break;
    }
    return texts.ConferenceOneBig();
}

SvgGenImage actionPicture(ActionType action, const IconStorage& icons) {
    switch (action) {
    case ActionType::microMute:
        return icons.x24().microOff();
    case ActionType::soundMute:
        return icons.x24().audioOff();
    case ActionType::videoOn:
        return icons.x24().videoOn();
    case ActionType::hold:
        return icons.x24().callPause();
    case ActionType::rec:
        return icons.x24().callRecording();
    case ActionType::transfer:
        return icons.x24().callTransfer();
    case ActionType::dtmf:
        return icons.x16().dial();
    case ActionType::desktop:
        return icons.x16().numberHome();
    case ActionType::layout:
        break;
    }
    // The layout action has no case of its own above; the constructor gives its menu button this
    // same icon.
    return icons.x16().voiceMenu();
}

SingleCallControlButton::SingleCallControlButton(platform::ProviderContainer& container, Args args,
                                                 QWidget* parent)
    : QWidget(parent), _container(container), _args(std::move(args)),
      _fade(this, 1.0, 0.0, [this](double opacity) {
          _opacity = opacity;
          update();
      }) {
    const CallViewKit kit = callViewKit(container);
    _accent = kit.colors.primary();
    setMinimumSize(30, 30);
    setMaximumSize(50, 50);
    setCursor(Qt::PointingHandCursor);
    // The menu is filled once, from the state passed in at construction.
    if (_args.action == ActionType::layout) {
        _menu = new QToolButton(this);
        _menu->setPopupMode(QToolButton::InstantPopup);
        _menu->setAutoRaise(true);
        _menu->setIcon(kit.icons.x16().voiceMenu().icon(QColor(Qt::white), QSize(16, 16)));
        _menu->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; } "
                                            "QToolButton::menu-indicator { image: none; }"));
        auto* menu = new QMenu(_menu);
        // A QActionGroup is exclusive by default, so checking one layout unchecks the previous
        // one.
        auto* group = new QActionGroup(menu);
        for (const auto layout : _args.state.availableLayouts) {
            QAction* entry = menu->addAction(layoutToString(layout, *kit.texts));
            entry->setCheckable(true);
            entry->setChecked(layout == _args.state.layout);
            group->addAction(entry);
            // The id is copied into the handler, which then does not depend on _args when an entry
            // is chosen later.
            const QString id = _args.state.id;
            connect(entry, &QAction::triggered, this, [this, id, layout] {
                _container.notifier(parlokit::conferenceControllerProvider, id).switchLayout(layout);
            });
        }
        menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
        _menu->setMenu(menu);
    } else {
        _picture = actionPicture(_args.action, kit.icons);
    }
    _ring = new SpinKit(SpinKit::Kind::ring, QColor(Qt::white), 44, 1000, this, 2);
    _ring->setVisible(_args.performingAction);
    // The starting state is applied here by hand, because setPerformingAction returns early when
    // the value is unchanged.
    if (_args.performingAction) {
        startFade();
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, _args.performingAction);
}

bool SingleCallControlButton::isFading() const {
    return _fade.isRunning();
}

void SingleCallControlButton::startFade() {
    // With instant animations the picture stays fully opaque, and the ring and the accent circle
    // alone show that the action is running.
    if (instantAnimations()) {
        return;
    }
    _fade.start(fadePeriod);
}

void SingleCallControlButton::stopFade() {
    _fade.stop();
    // The fade can stop at any value, say 0.3, so full opacity is restored or the picture would
    // stay faint.
    _opacity = 1.0;
    update();
}

void SingleCallControlButton::setActivated(bool activated) {
    _args.isActivated = activated;
    update();
}

void SingleCallControlButton::setPerformingAction(bool performing) {
    // A repeated true would otherwise restart the fade from the beginning.
    if (performing == _args.performingAction) {
        return;
    }
    _args.performingAction = performing;
    _ring->setVisible(performing);
    // The attribute covers child widgets too, so the layout menu cannot be opened while an action
    // is running.
    setAttribute(Qt::WA_TransparentForMouseEvents, performing);
    if (performing) {
        startFade();
    } else {
        stopFade();
    }
    update();
}

// The largest centred square: a 50 x 30 widget gives side 30 at x = 10, y = 0.
QRectF SingleCallControlButton::circle() const {
    const qreal side = std::min(width(), height());
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

void SingleCallControlButton::resizeEvent(QResizeEvent*) {
    // The ring and the menu button are in no layout, so they are sized and moved here on each
    // resize.
    const QRect box = circle().toRect();
    _ring->setFixedSize(box.size());
    _ring->move(box.topLeft());
    if (_menu) {
        _menu->setGeometry(box);
        const int icon = int(box.height() * 0.6);
        _menu->setIconSize(QSize(icon, icon));
    }
}

void SingleCallControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = circle();
    if (_args.isActivated || _args.performingAction) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(_accent);
        painter.drawEllipse(box);
    }
    // Empty for the layout action, whose icon is drawn by the menu button.
    if (_picture) {
        // A circle 30 px high gives a picture of 18 px, placed from 6 to 24 so that it sits in the
        // centre.
        const int side = int(box.height() * 0.6);
        const QRectF pictureBox(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side);
        // Set after the circle is drawn, so only the picture fades and the accent colour stays
        // solid.
        painter.setOpacity(_opacity);
        painter.drawPixmap(pictureBox.toRect(), _picture->pixmap(QColor(Qt::white), BoxFit::fill, side, side,
                                                                 false, devicePixelRatioF()));
    }
}

void SingleCallControlButton::mouseReleaseEvent(QMouseEvent* event) {
    // The performing state is checked again here because an event sent straight to the widget
    // bypasses the mouse attribute. An empty performAction makes the click do nothing.
    if (event->button() == Qt::LeftButton && !_args.performingAction &&
        rect().contains(event->position().toPoint()) && _args.performAction) {
        _args.performAction();
    }
}

QWidget* builder(QWidget* parent, platform::ProviderContainer& container, ActionType action,
                 std::function<void()> performAction, const parlokit::ConferenceOrCallLocalState& state,
                 bool isActivated, bool performingAction) {
    SingleCallControlButton::Args args;
    args.performAction = std::move(performAction);
    args.isActivated = isActivated;
    args.performingAction = performingAction;
    args.action = action;
    args.state = state;
    // The parent owns the new button; with a null parent the caller has to delete it.
    return new SingleCallControlButton(container, std::move(args), parent);
}

} // namespace talvano
