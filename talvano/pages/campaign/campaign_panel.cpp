/*
 * Draws the band and keeps it in step with the campaign's state. The watch hands a state to apply,
 * which refreshes the texts and, when needed, replaces the display widget that placeDisplay then
 * positions. The blink timer flips a target colour while an animation moves the painted colour
 * towards it. The timer runs between show and hide, whereas the entrance of the display plays
 * once, on the first show. Texts and display depend on sizes the layout gives, so resizes of the
 * child widgets are caught by an event filter.
 */
#include "talvano/pages/campaign/campaign_panel.h"

#include "talvano/components/animations.h"
#include "talvano/components/spin_kit.h"
#include "talvano/icons/icon_storage.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/operator_control/operator_control_button.h"
#include "talvano/state/campaign/campaign_providers.h"
#include "talvano/styles/palette.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

namespace talvano {

namespace {

constexpr int circleLeft = 20;
constexpr int circleSize = 64;
constexpr int iconSize = 32;
constexpr QRgb blinkColor = 0xFF33A6F3;
// The state display comes in from this share of its height below.
constexpr qreal entranceSlide = 0.35;

} // namespace

// Members are initialised in the order the class declares them: the notifier is looked up with
// _campaign after the parameter has been moved into it, and the colours need _design and then
// _primary. Reordering the fields in the class would break this.
CampaignPanel::CampaignPanel(platform::ProviderContainer& container, Campaign campaign, QWidget* parent)
    : QWidget(parent), _container(container), _campaign(std::move(campaign)),
      _notifier(container.notifier(campaignProvider, _campaign)), _design(callViewKit(container).design),
      _primary(palette::primary.colorFor(_design)), _circleColor(_primary), _shownColor(_primary) {
    setFixedHeight(bandHeight);
    auto* row = new QHBoxLayout(this);
    // The left margin is 2 * 20 + 64 = 104, which keeps the texts clear of the painted circle with
    // 20 pixels on either side of it.
    row->setContentsMargins(circleLeft * 2 + circleSize, 0, 16, 0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);

    _name = new QLabel(this);
    QFont nameFont = _name->font();
    nameFont.setPixelSize(20);
    _name->setFont(nameFont);
    _name->setAlignment(Qt::AlignCenter);
    _description = new QLabel(this);
    _description->setAlignment(Qt::AlignCenter);
    for (QLabel* label : {_name, _description}) {
        // The names come from the page.
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(0);
        // An ignored width hint lets a label become narrower than its text. Otherwise a long name
        // would widen the panel instead of being cut, and setting a text during a resize could
        // change the width again.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The cut depends on the width the layout gives.
        label->installEventFilter(this);
    }
    // The box has no layout of its own, so that placeDisplay can shift the display inside it
    // during the entrance.
    _displayBox = new QWidget(this);
    _displayBox->setFixedHeight(displayHeight);
    _displayBox->installEventFilter(this);
    column->addStretch(1);
    column->addWidget(_name);
    column->addWidget(_description);
    column->addWidget(_displayBox);
    column->addStretch(1);

    _blink.setInterval(blinkMs);
    connect(&_blink, &QTimer::timeout, this, &CampaignPanel::tick);
    _colorAnimation.setDuration(
        static_cast<int>(animationDuration(std::chrono::milliseconds(blinkMs)).count()));
    connect(&_colorAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _shownColor = value.value<QColor>();
        // Only the circle's square is repainted, at (20, 18) with a side of 64. It must match the
        // one in paintEvent, or parts of the old colour stay on screen.
        update(QRect(circleLeft, (bandHeight - circleSize) / 2, circleSize, circleSize));
    });
    _entrance.setStartValue(0.0);
    _entrance.setEndValue(1.0);
    _entrance.setEasingCurve(QEasingCurve::OutCubic);
    _entrance.setDuration(static_cast<int>(animationDuration(std::chrono::milliseconds(800)).count()));
    // The box owns the effect, and the lambdas below keep a plain pointer to it. Setting another
    // effect on the box would delete this one and leave them dangling.
    auto* fade = new QGraphicsOpacityEffect(_displayBox);
    _displayBox->setGraphicsEffect(fade);
    fade->setOpacity(0.0);
    connect(&_entrance, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& value) {
        _entranceProgress = value.toReal();
        fade->setOpacity(_entranceProgress);
        placeDisplay();
    });
    connect(&_entrance, &QVariantAnimation::finished, this, [this, fade] {
        _entranceProgress = 1.0;
        fade->setOpacity(1.0);
        placeDisplay();
    });

    // Comes last because apply uses the labels, the box and the effect's progress, which must be
    // ready when a state arrives.
    _watch.watch(campaignProvider(_campaign), [this](const CampaignState& state) { apply(state); });
}

void CampaignPanel::apply(const CampaignState& state) {
    refreshTexts();
    // A repeated kind keeps its widget, so a running spinner does not start over; only the texts
    // are renewed. The calling display is rebuilt on every state.
    if (_shownKind == state.kind() && state.kind() != CampaignState::Kind::calling) {
        return;
    }
    _shownKind = state.kind();
    // The guarded pointer is null the first time, and deleting null does nothing.
    delete _display.data();
    _display = makeDisplay(state);
    _display->setParent(_displayBox);
    placeDisplay();
    // Setting a parent hides a widget, so it has to be shown explicitly, here once it has its
    // place.
    _display->show();
}

void CampaignPanel::refreshTexts() {
    const QString name = _campaign.name;
    // A name that fits comes back unchanged, and the comparison below uses that to give a tooltip
    // only to a cut name.
    _name->setText(_name->fontMetrics().elidedText(name, Qt::ElideRight, _name->width()));
    // A tooltip has no plain-text mode: the page's name goes in escaped.
    _name->setToolTip(_name->text() == name ? QString()
                                            : Qt::convertFromPlainText(name, Qt::WhiteSpaceNoWrap));
    // The description is asked of the notifier, so a resize can refresh it with no state at hand.
    const QString description = _notifier.getStateDesc();
    _description->setText(
        _description->fontMetrics().elidedText(description, Qt::ElideRight, _description->width()));
}

QWidget* CampaignPanel::makeDisplay(const CampaignState& state) {
    const auto kit = callViewKit(_container);
    switch (state.kind()) {
    case CampaignState::Kind::init:
        // The start is short: the same spinner as the wait, smaller, says "not yet".
        return new SpinKit(SpinKit::Kind::circle, _primary, 30, 1200);
    case CampaignState::Kind::idle:
        return new SpinKit(SpinKit::Kind::hourglass, _primary, displayHeight, 2400);
    case CampaignState::Kind::calling: {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        // Room for the button's shadow.
        layout->setContentsMargins(0, 6, 0, 6);
        // Drawn by itself, in the operator panel's family: the window's style sheet leaves a
        // plain push button looking like a line of text.
        auto* cancel = new OperatorControlButton(
            kit.texts->campaignCancelCall(),
            OperatorControlButton::Look{palette::alert.colorFor(_design), QColor(Qt::white), std::nullopt, 3,
                                        2, OperatorControlButton::standardSize},
            box);
        cancel->setObjectName(QStringLiteral("campaignCancelCall"));
        // The page ends a client's call itself; the button has no step of its own.
        layout->addWidget(cancel, 0, Qt::AlignCenter);
        return box;
    }
    case CampaignState::Kind::finished:
        return kit.icons.x16().rReady().svg(palette::positive.colorFor(_design), BoxFit::contain,
                                            std::nullopt, displayHeight);
    case CampaignState::Kind::afterCall:
    case CampaignState::Kind::error:
        break;
    }
    // An empty widget rather than null, since apply uses the result without a check.
    return new QWidget;
}

void CampaignPanel::placeDisplay() {
    if (!_display) {
        return;
    }
    // The offset shrinks as the entrance proceeds: at progress 0.6 a box 50 pixels high gives 0.4
    // * 0.35 * 50 = 7 pixels below the centre, and at 1.0 none.
    const int below = qRound((1.0 - _entranceProgress) * entranceSlide * _displayBox->height());
    const QSize hint = _display->sizeHint().boundedTo(_displayBox->size());
    // Spinners and the icon keep their own width and are centred; other displays span the box,
    // where the calling display's layout centres its button.
    const int width =
        qobject_cast<SpinKit*>(_display.data()) || qobject_cast<SvgImageWidget*>(_display.data())
            ? hint.width()
            : _displayBox->width();
    _display->setGeometry((_displayBox->width() - width) / 2,
                          (_displayBox->height() - hint.height()) / 2 + below, width, hint.height());
}

void CampaignPanel::tick() {
    _circleColor = _circleColor == _primary ? QColor::fromRgba(blinkColor) : _primary;
    _colorAnimation.stop();
    // Starting from the painted colour, not from the last target, avoids a jump when the timer
    // fires before the previous change has finished.
    _colorAnimation.setStartValue(_shownColor);
    _colorAnimation.setEndValue(_circleColor);
    _colorAnimation.start();
}

void CampaignPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect circle(circleLeft, (bandHeight - circleSize) / 2, circleSize, circleSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_shownColor);
    painter.drawEllipse(circle);
    const QPixmap icon =
        callViewKit(_container)
            .icons.x16()
            .campaign()
            .pixmap(QColor(Qt::white), BoxFit::contain, iconSize, iconSize, false, devicePixelRatioF());
    // The centre of a rectangle with an even side is rounded down, here to (51, 49). Taking off 15
    // instead of 16 puts the icon at (36, 34), exactly 16 pixels inside the circle's square on
    // each side.
    const QRect iconBox(circle.center() - QPoint(iconSize / 2 - 1, iconSize / 2 - 1),
                        QSize(iconSize, iconSize));
    painter.drawPixmap(iconBox, icon);
}

void CampaignPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _blink.start();
    if (!_entered) {
        _entered = true;
        // With no duration there is nothing to play, so the end state is set by hand: full opacity
        // and no offset.
        if (_entrance.duration() == 0) {
            _entrance.setCurrentTime(0);
            _entranceProgress = 1.0;
            static_cast<QGraphicsOpacityEffect*>(_displayBox->graphicsEffect())->setOpacity(1.0);
            placeDisplay();
        } else {
            _entrance.start();
        }
    }
}

void CampaignPanel::hideEvent(QHideEvent* event) {
    // A colour change already under way still runs to its end; the next show goes on from the
    // colour reached.
    _blink.stop();
    QWidget::hideEvent(event);
}

void CampaignPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshTexts();
}

void CampaignPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        refreshTexts();
        // Forgetting the kind gets apply past its early return, so the cancel button is rebuilt
        // with its text in the new language.
        _shownKind.reset();
        apply(_notifier.state());
    }
}

bool CampaignPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == _displayBox) {
            placeDisplay();
        } else if (watched == _name || watched == _description) {
            refreshTexts();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace talvano
