/*
 * Shows the far end of one call and keeps it current. The constructor builds the widgets, applies
 * the call's state once by hand and then sets up the watches: call changes go to showCall, contact
 * changes to showDetails. The badge, the note and the name label are updated in place, while the
 * kind icon and the button row are replaced. _shownState links successive calls of showCall, so
 * that the buttons are replaced only when the call starts or stops being incoming.
 */
#include "talvano/pages/call_screen/call_information_column.h"

#include "parlokit/providers/call_providers.h"
#include "talvano/components/spin_kit.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/pages/active_calls/call_state_badge.h"
#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/state/call_details_providers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace talvano {

namespace {

const QColor lightBlue(0xBB, 0xDE, 0xFB);

// The big round initial of the far end.
class InitialCircle : public QWidget {
public:
    InitialCircle(QString initial, QWidget* parent) : QWidget(parent), _initial(std::move(initial)) {
        setObjectName(QStringLiteral("initialCircle"));
        setMinimumSize(60, 60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    const QString& initial() const { return _initial; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The circle takes 80 percent of the shorter side and is centred: a 200 by 100 widget
        // gives a side of 80 at (60, 10), with a letter of 40 pixels.
        const qreal side = std::min(width(), height()) * 0.8;
        const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lightBlue);
        painter.drawEllipse(circle);
        QFont f = font();
        // QFont accepts no pixel size below 1, so a very small circle still gets a valid font.
        f.setPixelSize(std::max(1, int(side * 0.5)));
        f.setWeight(QFont::DemiBold);
        painter.setFont(f);
        painter.setPen(QColor(0x0D, 0x47, 0xA1));
        painter.drawText(circle, Qt::AlignCenter, _initial);
    }

private:
    QString _initial;
};

// The empty name is caught first because at(0) needs a character. A character outside the basic
// plane takes two UTF-16 units, and cutting after one would leave half a pair; "anna" simply gives
// "A".
QString initialOf(const QString& name) {
    if (name.isEmpty()) {
        return QString();
    }
    // The first user-perceived character, upper-cased.
    return name.left(name.at(0).isHighSurrogate() ? 2 : 1).toUpper();
}

} // namespace

CallInformationColumn::CallInformationColumn(platform::ProviderContainer& container, QString callId,
                                             QWidget* parent)
    : QWidget(parent), _container(container), _callId(std::move(callId)) {
    setObjectName(QStringLiteral("callInformationColumn"));
    const CallViewKit kit = callViewKit(_container);
    const CallDetails details = _container.read(callDetailsProvider, _callId);
    const auto record = callRecord(_container, _callId);
    // With no record a default-built Call fills the badge and the buttons, and the call watch at
    // the end is left out.
    const auto call = record.value_or(parlokit::Call{});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(0);

    // Top two thirds: the initial, then who it is.
    auto* top = new QVBoxLayout;
    top->setSpacing(15);
    top->addWidget(new InitialCircle(initialOf(details.contact.displayName), this), 4);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("callContactCard"));
    card->setStyleSheet(QStringLiteral("QFrame#callContactCard { background: white; border-radius: 6px; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 8, 12, 8);
    _card = card;
    _cardRow = cardRow;
    _name = new QLabel(card);
    _name->setObjectName(QStringLiteral("callContactName"));
    // The name is shown literally. Under Qt's automatic format a name that looks like markup would
    // be rendered as rich text.
    _name->setTextFormat(Qt::PlainText);
    _name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    cardRow->addWidget(_name, 1);
    // The arrow goes by callType, which tells who called whom. showCall tests callState instead,
    // which tells whether the call is still waiting to be answered; the two enums share the name
    // "incoming" but are not interchangeable.
    const bool incoming = call.callType == parlokit::CallType::incoming;
    cardRow->addWidget((incoming ? kit.icons.x16().historyIncoming() : kit.icons.x16().historyOutgoing())
                           .svg(incoming ? kit.colors.alert() : kit.colors.positive(), BoxFit::contain, 16,
                                16, false, card));
    top->addWidget(card, 0, Qt::AlignHCenter);
    column->addLayout(top, 2);

    // Bottom third: the re-invite note, the badge and the call buttons.
    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(10);
    bottom->addStretch();
    _reinvite = new QWidget(this);
    _reinvite->setObjectName(QStringLiteral("videoReinviteNote"));
    auto* reinviteRow = new QHBoxLayout(_reinvite);
    reinviteRow->setContentsMargins(0, 0, 0, 0);
    reinviteRow->addStretch();
    reinviteRow->addWidget(new SpinKit(SpinKit::Kind::ring, QColor(Qt::white), 15, 1000, _reinvite, 2));
    auto* note = new QLabel(kit.texts->mixerChangingVideoStreamsPleaseWait(), _reinvite);
    note->setStyleSheet(QStringLiteral("color: white;"));
    reinviteRow->addWidget(note);
    reinviteRow->addStretch();
    bottom->addWidget(_reinvite);
    _badge = new CallStateBadge(_container, call, this);
    _badge->setFixedHeight(35);
    bottom->addWidget(_badge, 0, Qt::AlignHCenter);
    _buttons = new QWidget(this);
    _buttons->setObjectName(QStringLiteral("callScreenButtons"));
    _buttonRow = new QHBoxLayout(_buttons);
    _buttonRow->setContentsMargins(0, 0, 0, 0);
    _buttonRow->setSpacing(25);
    // This stretch must stay at index 0: rebuildButtons keeps it and adds a second one after the
    // buttons, which centres them.
    _buttonRow->addStretch();
    bottom->addWidget(_buttons);
    bottom->addStretch();
    column->addLayout(bottom, 1);

    // The badge and the buttons follow the call's state.
    showCall(call);
    if (record) {
        _watch.watch(parlokit::callControllerProvider(_callId),
                     [this](const parlokit::Call& c) { showCall(c); });
    }
    // The name and the kind icon are filled by showDetails alone, so both are blank until this
    // watch first delivers.
    _watch.watch(callDetailsProvider(_callId), [this](const CallDetails& d) { showDetails(d); });
}

void CallInformationColumn::showDetails(const CallDetails& details) {
    const CallViewKit kit = callViewKit(_container);
    // Deleting the widget also takes it out of the card row, and on the first run the pointer is
    // null, which delete ignores. The pointer is set again at once, to null if the new kind has no
    // picture.
    delete _kind;
    _kind = contactKindIcon(kit, details.contact.contactType, _card);
    if (_kind) {
        _kind->setObjectName(QStringLiteral("callContactKind"));
        // Index 0 puts the icon before the name, although name and arrow were added earlier.
        _cardRow->insertWidget(0, _kind);
    }
    _name->setText(details.contact.displayName);
}

void CallInformationColumn::showCall(const parlokit::Call& call) {
    _badge->setCall(call);
    _reinvite->setVisible(call.callState == parlokit::CallState::videoReinviting);
    const bool incoming = call.callState == parlokit::CallState::incoming;
    // Rebuilds on the first run and when the incoming state is entered or left. Going from
    // incoming to another state compares true with false and rebuilds; a change between two other
    // states compares false with false, so the hang-up button is not destroyed under the pointer.
    if (!_shownState || (*_shownState == parlokit::CallState::incoming) != incoming) {
        rebuildButtons(call.callState);
    }
    // Stored after the comparison; set earlier, the state would be compared with itself and the
    // buttons would never change again.
    _shownState = call.callState;
}

void CallInformationColumn::rebuildButtons(parlokit::CallState state) {
    // Everything behind the leading stretch goes, including the trailing stretch, whose widget()
    // is null. takeAt hands the item over, and deleting an item does not delete its widget, so
    // both need their own delete.
    while (_buttonRow->count() > 1) {
        QLayoutItem* item = _buttonRow->takeAt(1);
        delete item->widget();
        delete item;
    }
    QList<CallBatchControlButtonType> types{CallBatchControlButtonType::hangup};
    if (state == parlokit::CallState::incoming) {
        types = {CallBatchControlButtonType::answerAudio, CallBatchControlButtonType::answerVideo,
                 CallBatchControlButtonType::hangup};
    }
    for (const auto type : types) {
        _buttonRow->addWidget(new CallBatchControlButton(_container, type, std::nullopt, _callId, _buttons));
    }
    _buttonRow->addStretch();
}

} // namespace talvano
