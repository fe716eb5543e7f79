/*
 * Shows one active call as a row: contact icon, name, recording dot, state icons, talk time or
 * spinner, and the answer and hang-up buttons. The tile watches the contact details and the call
 * separately; details change the name and icon, while call updates set the colours and the dot and
 * are passed on to TileActions. TileActions remembers the last call it was given and rebuilds just
 * the parts whose state differs. The buttons act on that remembered call, and the resulting change
 * comes back through the watch.
 */
#include "talvano/pages/active_calls/active_call_tile.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/call_providers.h"
#include "talvano/components/animations.h"
#include "talvano/components/three_bounce.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/utils/color_helpers.h"
#include "talvano/utils/format_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace talvano {

namespace {

bool isUnknownContact(const Contact& contact) {
    return contact.contactType == ContactType::unknown;
}

// The parent owns the button; the caller still has to add it to a layout.
QToolButton* roundButton(const SvgGenImage& picture, int pictureSize, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(24, 24); // a 12 px radius circle
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(pictureSize, pictureSize));
    button->setIcon(picture.icon(QColor(Qt::white), QSize(pictureSize, pictureSize)));
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }")
                              .arg(color.name()));
    return button;
}

// Widgets are deleted at once, not with deleteLater, so a findChild right afterwards cannot return
// an old one. The loop ends when takeAt gives null for an empty layout.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// Builds the fixed row once and leaves everything that depends on the call's state to setCall.
TileActions::TileActions(platform::ProviderContainer& container, const parlokit::Call& call, QWidget* parent)
    : QWidget(parent), _container(container), _icons(new QWidget(this)), _slot(new QWidget(this)) {
    const CallViewKit kit = callViewKit(container);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 5, 0);
    row->setSpacing(5);
    row->setAlignment(Qt::AlignVCenter);
    auto* icons = new QHBoxLayout(_icons);
    icons->setContentsMargins(0, 0, 0, 0);
    icons->setSpacing(2);
    row->addWidget(_icons);
    // The fixed width keeps the buttons in place when the spinner gives way to the talk time.
    _slot->setFixedWidth(40);
    auto* slot = new QHBoxLayout(_slot);
    slot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_slot);
    _answer = roundButton(kit.icons.x16().mainMenuNumbers(), 15, kit.colors.positive(), this);
    _answer->setObjectName(QStringLiteral("tileAnswer"));
    row->addWidget(_answer);
    _hangup = roundButton(kit.icons.x16().callHangup(), 17, kit.colors.alert(), this);
    _hangup->setObjectName(QStringLiteral("tileHangup"));
    row->addWidget(_hangup);
    // Both handlers read _call when clicked, so they use the call from the latest setCall and not
    // the one passed to the constructor.
    connect(_answer, &QToolButton::clicked, this, [this] {
        const QString account = parlokit::fixedAccountId();
        (void)parlokit::CallController::acceptWithMedia(
            account, _call.callId, parlokit::CallController::currentMediaList(account, _call.callId));
    });
    connect(_hangup, &QToolButton::clicked, this,
            [this] { (void)parlokit::CallController::hangUp(parlokit::fixedAccountId(), _call.callId); });
    _call.callState = parlokit::CallState::unknown; // anything but the first state shown
    setCall(call);
}

// Called for each update of the call, including those that change just the talk time, so icons and
// slot are rebuilt only when needed.
void TileActions::setCall(const parlokit::Call& call) {
    using parlokit::CallState;
    const CallViewKit kit = callViewKit(_container);
    // Both comparisons need the previous call and must come before _call is overwritten. The
    // empty-layout tests force the first fill whatever the state is.
    const bool iconsChange = call.callState != _call.callState || call.audioMuted != _call.audioMuted ||
                             _icons->layout()->count() == 0;
    const auto talking = [](CallState s) {
        return s == CallState::current || s == CallState::hold || s == CallState::unhold;
    };
    // Going from current to hold keeps the label, as both count as talking; going from incoming to
    // current replaces the spinner with a label.
    const bool slotChanges =
        talking(call.callState) != talking(_call.callState) || _slot->layout()->count() == 0;
    _call = call;
    if (iconsChange) {
        clearLayout(_icons->layout());
        std::vector<SvgGenImage> pictures;
        // A held call shows the pause icon alone, even when it is muted as well.
        if (call.callState == CallState::hold) {
            pictures.push_back(kit.icons.x16().callPause());
        } else {
            pictures.push_back(kit.icons.x16().audio());
            if (call.audioMuted) {
                pictures.push_back(kit.icons.x16().microOff());
            }
        }
        for (const auto& p : pictures) {
            auto* w = p.svg(kit.colors.text(), BoxFit::contain, 16, 16, false, _icons);
            _icons->layout()->addWidget(w);
        }
    }
    if (slotChanges) {
        clearLayout(_slot->layout());
        if (talking(call.callState)) {
            auto* time = new QLabel(_slot);
            time->setObjectName(QStringLiteral("talkTime"));
            _slot->layout()->addWidget(time);
        } else {
            _slot->layout()->addWidget(new ThreeBounce(kit.colors.positive(), _slot));
        }
    }
    // Runs on every update, so the time advances without a rebuild; while the spinner is shown
    // there is no label to find.
    if (auto* time = _slot->findChild<QLabel*>(QStringLiteral("talkTime"))) {
        time->setText(printDuration(std::chrono::seconds(call.talkSecs)));
    }
    // Only answering depends on the state; hang-up stays available throughout.
    _answer->setVisible(call.callState == CallState::incoming);
}

// Empty while the spinner is shown.
QString TileActions::talkTime() const {
    auto* time = _slot->findChild<QLabel*>(QStringLiteral("talkTime"));
    return time ? time->text() : QString();
}

bool TileActions::showsSpinner() const {
    return _slot->findChild<ThreeBounce*>() != nullptr;
}

// Lists the paths in the order the icons were added, so a muted call that is not held gives audio
// before microOff.
QStringList TileActions::stateIcons() const {
    QStringList paths;
    for (auto* w : _icons->findChildren<SvgImageWidget*>()) {
        paths << w->image().path();
    }
    return paths;
}

// Sets up the row and then subscribes. The labels and _actions have to exist first, because
// showDetails and showCall use them.
ActiveCallTile::ActiveCallTile(platform::ProviderContainer& container, QString callId, QWidget* parent)
    : QWidget(parent), _container(container), _callId(std::move(callId)), _name(new QLabel(this)),
      _dot(new QLabel(QStringLiteral("\u2022"), this)) {
    setObjectName(QStringLiteral("activeCallTile"));
    setFixedHeight(40);
    const CallViewKit kit = callViewKit(container);
    auto* row = new QHBoxLayout(this);
    // The right margin of 10 keeps the contents clear of the 5 px strip painted at that edge.
    row->setContentsMargins(12, 0, 10, 0);
    row->setSpacing(6);
    _name->setTextFormat(Qt::PlainText);
    _name->setObjectName(QStringLiteral("tileName"));
    QFont dotFont = _dot->font();
    dotFont.setPointSize(30);
    _dot->setFont(dotFont);
    _dot->setFixedHeight(24);
    _dot->setAlignment(Qt::AlignCenter);
    _dot->hide();
    row->addWidget(_name);
    row->addWidget(_dot);
    row->addStretch();
    const auto record = callRecord(container, _callId);
    const auto call = record.value_or(parlokit::Call{});
    _actions = new TileActions(container, call, this);
    row->addWidget(_actions);
    // Each colour lasts half a second, so a full blink takes one second.
    _blink.setInterval(500);
    connect(&_blink, &QTimer::timeout, this, [this] {
        _blinkOn = !_blinkOn;
        // Colours are fetched again on each tick instead of being captured once.
        const CallViewKit k = callViewKit(_container);
        _dot->setStyleSheet(
            QStringLiteral("color: %1;").arg((_blinkOn ? k.colors.alert() : k.colors.warning()).name()));
    });
    _dot->setStyleSheet(QStringLiteral("color: %1;").arg(kit.colors.warning().name()));
    _watch.watch(callDetailsProvider(_callId), [this](const CallDetails& d) { showDetails(d); });
    // Without a record the tile shows a default call once and does not watch the call; the details
    // are watched either way.
    if (record) {
        _watch.watch(parlokit::callControllerProvider(_callId),
                     [this](const parlokit::Call& c) { showCall(c); });
    } else {
        showCall(call);
    }
}

void ActiveCallTile::showDetails(const CallDetails& details) {
    const CallViewKit kit = callViewKit(_container);
    // The icon is replaced on every change of details. Deleting it also takes it out of the
    // layout, and deleting null does nothing.
    delete _kind;
    _kind = contactKindIcon(kit, details.contact.contactType, this);
    // Some contact types may have no icon; the name is then the first item in the row.
    if (_kind) {
        _kind->setObjectName(QStringLiteral("tileContactKind"));
        // The cast relies on the constructor having installed a QHBoxLayout. Index 0 puts the icon
        // before the name.
        static_cast<QHBoxLayout*>(layout())->insertWidget(0, _kind);
    }
    // An unknown contact is shown by number, and the tooltip is cleared because it would only
    // repeat that number.
    if (isUnknownContact(details.contact)) {
        _name->setText(details.number.number);
        _name->setToolTip(QString());
    } else {
        _name->setText(details.contact.displayName);
        _name->setToolTip(details.number.number);
    }
}

// Applies one state of the call to the whole tile: the buttons first, then background, strip and
// recording dot.
void ActiveCallTile::showCall(const parlokit::Call& call) {
    using parlokit::CallState;
    const CallViewKit kit = callViewKit(_container);
    _actions->setCall(call);
    QColor base;
    switch (call.callState) {
    case CallState::incoming:
    case CallState::connecting:
    case CallState::ringing:
        base = kit.colors.alert();
        break;
    case CallState::current:
    case CallState::unhold:
        base = kit.colors.warning();
        break;
    default:
        // The status colour of "op_away" (held) and of "offline" (the rest): both the grey.
        base = kit.colors.grey();
        break;
    }
    _background = darkenColor(base, false);
    // Hold is tested before mute, so a call that is both gets the warning colour and not grey.
    _strip = call.callState == CallState::hold ? kit.colors.warning()
             : call.audioMuted                 ? kit.colors.grey()
                                               : kit.colors.primary();
    _dot->setVisible(call.isRecording);
    // With instant animations the dot stays visible in a steady colour.
    if (call.isRecording && !instantAnimations()) {
        // Every update of the call lands here; a running blink keeps its beat.
        if (!_blink.isActive()) {
            _blink.start();
        }
    } else {
        // Stopping leaves the dot's last colour in place.
        _blink.stop();
    }
    // The colours are only stored above; this schedules the paintEvent that draws them.
    update();
}

QString ActiveCallTile::name() const {
    return _name->text();
}

QString ActiveCallTile::nameTooltip() const {
    return _name->toolTip();
}

bool ActiveCallTile::showsRecordingDot() const {
    // isHidden reports the dot's own flag, so the answer is right even while the tile itself is
    // not on screen; isVisible would be false then.
    return !_dot->isHidden();
}

QColor ActiveCallTile::recordingDotColor() const {
    return _dot->palette().color(QPalette::WindowText);
}

void ActiveCallTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _background);
    // Painted after the background so that it stays on top: in a tile 200 px wide it covers x from
    // 195 to 199.
    painter.fillRect(QRect(width() - 5, 0, 5, height()), _strip);
}

} // namespace talvano
