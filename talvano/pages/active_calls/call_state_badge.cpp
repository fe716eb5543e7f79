/*
 * Turns a call's state into a picture, a text and a colour, and shows them as a pill-shaped badge.
 * callStateLook is a plain mapping that keeps nothing; CallStateBadge::setCall stores its result
 * in _look, updates the label and the picture widget from it and asks for a repaint, in which
 * paintEvent fills the background. A language change sends the stored call down the same path.
 */
#include "talvano/pages/active_calls/call_state_badge.h"

#include "talvano/components/spin_kit.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/utils/format_helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace talvano {

CallStateLook callStateLook(const parlokit::Call& call, const CallViewKit& kit) {
    using parlokit::CallState;
    using P = CallStateLook::Picture;
    const auto& t = *kit.texts;
    const QString talk = printDuration(std::chrono::seconds(call.talkSecs));
    const QColor accent = kit.colors.primary();
    // Without a default label a compiler can warn when a new state has no case. The unknown state,
    // or a value outside the enumerators, reaches the grey cross below the switch.
    switch (call.callState) {
    case CallState::incoming:
        return {P::ripple, t.statusIncomingCall(), accent};
    case CallState::connecting:
        return {P::circle, t.callConnecting(), accent};
    case CallState::ringing:
        return {P::circle, t.statusIncomingCall(), accent};
    case CallState::current:
    case CallState::unhold:
        return {P::wave, talk, accent};
    case CallState::hangup:
    case CallState::over:
        return {P::cross, t.callOver(), kit.colors.positive()};
    case CallState::busy:
    case CallState::peerBusy:
        return {P::cross, t.callBusy(), kit.colors.alert()};
    case CallState::failure:
        return {P::cross, t.callFailure(), kit.colors.alert()};
    case CallState::hold:
        return {P::pause, t.callOnHold(), kit.colors.warning()};
    case CallState::inactive:
        return {P::cross, t.callOver(), kit.colors.grey()};
    case CallState::videoReinviting:
    case CallState::audioReinviting:
        return {P::wave, talk, kit.colors.warning()};
    case CallState::unknown:
        break;
    }
    return {P::cross, t.unknownString(), kit.colors.grey()};
}

CallStateBadge::CallStateBadge(platform::ProviderContainer& container, const parlokit::Call& call,
                               QWidget* parent)
    : QWidget(parent), _container(container), _text(new QLabel(this)), _row(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("callStateBadge"));
    _row->setContentsMargins(8, 4, 12, 4);
    _row->setSpacing(8);
    _text->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    _row->addWidget(_text);
    setCall(call);
}

QString CallStateBadge::text() const {
    return _text->text();
}

void CallStateBadge::setCall(const parlokit::Call& call) {
    const CallViewKit kit = callViewKit(_container);
    const CallStateLook look = callStateLook(call, kit);
    _call = call;
    // The picture widget is replaced only when its kind changes, so an animation runs on while the
    // talk time counts: 12 to 13 seconds changes just the text, but going on hold swaps the wave
    // for the pause sign. _built is tested first because _look.picture has no set value before the
    // first call.
    const bool newPicture = !_built || look.picture != _look.picture;
    _look = look;
    _built = true;
    _text->setText(look.text);
    if (newPicture) {
        // On the first run this is null and delete does nothing. Later it also removes the old
        // picture from _row, so two pictures do not end up side by side.
        delete _picture;
        constexpr int side = 27; // the badge is 35 high, 4 of padding
        const QColor white(Qt::white);
        using P = CallStateLook::Picture;
        switch (look.picture) {
        case P::ripple:
            _picture = new SpinKit(SpinKit::Kind::ripple, white, side, 1800, this, 3);
            break;
        case P::circle:
            _picture = new SpinKit(SpinKit::Kind::circle, white, side, 1200, this);
            break;
        case P::wave:
            _picture = new SpinKit(SpinKit::Kind::wave, white, side, 1200, this);
            break;
        case P::cross:
            _picture = kit.icons.x16().cross().svg(white, BoxFit::contain, 18, 18, false, this);
            break;
        case P::pause:
            _picture = kit.icons.x16().pause().svg(white, BoxFit::contain, 18, 18, false, this);
            break;
        }
        _picture->setObjectName(QStringLiteral("badgePicture"));
        // Index 0 puts the picture left of the text, which the constructor has already added.
        _row->insertWidget(0, _picture);
    }
    update();
}

void CallStateBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _built) {
        // setCall takes a reference and assigns it to _call, so a copy is passed to keep the
        // argument separate from the member being written.
        setCall(parlokit::Call(_call));
    }
}

void CallStateBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_look.color);
    // A radius of half the height turns the ends into half circles, 17.5 at a height of 35.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

} // namespace talvano
