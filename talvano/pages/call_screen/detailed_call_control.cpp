#include "talvano/pages/call_screen/detailed_call_control.h"

#include "parlokit/providers/call_providers.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/spin_kit.h"
#include "talvano/components/waiting_card.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/pages/active_calls/active_call_tile.h"
#include "talvano/pages/active_calls/call_state_badge.h"
#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/call_buttons/single_call_control_button.h"
#include "talvano/pages/call_screen/call_dialogs.h"
#include "talvano/pages/call_screen/call_view_slot.h"
#include "talvano/pages/call_screen/outgoing_resolution.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/engine_instance_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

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
        const qreal side = std::min(width(), height()) * 0.8;
        const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lightBlue);
        painter.drawEllipse(circle);
        QFont f = font();
        f.setPixelSize(std::max(1, int(side * 0.5)));
        f.setWeight(QFont::DemiBold);
        painter.setFont(f);
        painter.setPen(QColor(0x0D, 0x47, 0xA1));
        painter.drawText(circle, Qt::AlignCenter, _initial);
    }

private:
    QString _initial;
};

QString initialOf(const QString& name) {
    if (name.isEmpty()) {
        return QString();
    }
    // The first user-perceived character, upper-cased.
    return name.left(name.at(0).isHighSurrogate() ? 2 : 1).toUpper();
}

} // namespace

DetailedCallControlBody::DetailedCallControlBody(platform::ProviderContainer& container, QString id,
                                                 QWidget* parent)
    : QWidget(parent), _container(container), _id(std::move(id)), _settings(new QMenu(this)) {
    setObjectName(QStringLiteral("detailedCallControlBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _settings->setObjectName(QStringLiteral("callSettingsMenu"));
    _settings->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    rebind();
}

DetailedCallControlBody::~DetailedCallControlBody() = default;

void DetailedCallControlBody::setId(const QString& id) {
    if (id == _id) {
        return;
    }
    _id = id;
    rebind();
}

void DetailedCallControlBody::rebind() {
    // Conference check and error listener are renewed with the id; the transfer number stays.
    _isConference = _container.read(parlokit::appCallStateProvider).conferenceId == _id;
    _errors = {};
    _watch.clear();
    if (!_isConference && callRecord(_container, _id)) {
        auto& call = _container.notifier(parlokit::callControllerProvider, _id);
        QPointer<DetailedCallControlBody> self(this);
        _errors = call.errorStream().listen([self](const parlokit::CallError& error) {
            if (!self || error != parlokit::CallError::videoReinviteError) {
                return;
            }
            WidgetScreenContext screen(self, self->_container);
            screen.simpleAlert(AlertType::error, screen.localizations().mixerVideoError(),
                               screen.localizations().mixerErrorChangingMediaStreams());
        });
        _watch.watch(
            parlokit::callControllerProvider(_id),
            [](const parlokit::Call& c) { return std::make_pair(c.isVideoSending, c.desktopSharing); },
            [this](const std::pair<bool, parlokit::CallDesktopSharingMode>&) { rebuildSettingsMenu(); });
    } else {
        rebuildSettingsMenu();
    }
    if (_isConference) {
        _watch.watch(
            parlokit::conferenceControllerProvider(_id),
            [](const parlokit::ConferenceState& s) { return int(s.participants.size()); },
            [this](int) {
                if (_title) {
                    _title->setText(headerTitle());
                }
            });
    }
    buildView();
}

QString DetailedCallControlBody::headerTitle() const {
    const qint64 participants =
        _isConference ? _container.read(parlokit::conferenceControllerProvider, _id).participants.size() : 2;
    return callViewKit(_container).texts->mixerConferenceOfNumberParticipants(MessageArgument(participants));
}

void DetailedCallControlBody::rebuildSettingsMenu() {
    _settings->clear();
    _resolutions.clear();
    if (_isConference) {
        return;
    }
    const auto call = callRecord(_container, _id);
    if (!call || !call->isVideoSending || call->desktopSharing != parlokit::CallDesktopSharingMode::none) {
        return;
    }
    _resolutions = outgoingResolutions(_id);
    if (_resolutions.isEmpty()) {
        return;
    }
    const CallViewKit kit = callViewKit(_container);
    QMenu* resolution = _settings->addMenu(kit.texts->conferenceOutgoingVideoResolution());
    resolution->setObjectName(QStringLiteral("outgoingResolutionMenu"));
    resolution->setStyleSheet(_settings->styleSheet());
    for (const QString& r : _resolutions) {
        const QString id = _id;
        resolution->addAction(r, this, [id, r] { chooseOutgoingResolution(id, r); });
    }
}

QWidget* DetailedCallControlBody::makeHeader(QWidget* parent) {
    const CallViewKit kit = callViewKit(_container);
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("callHeaderRow"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(25, 0, 25, 0);
    _title = new QLabel(headerTitle(), header);
    _title->setObjectName(QStringLiteral("callHeaderTitle"));
    _title->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    row->addWidget(_title);
    row->addStretch();
    auto* settings = new QToolButton(header);
    settings->setObjectName(QStringLiteral("callSettingsButton"));
    settings->setAutoRaise(true);
    settings->setCursor(Qt::PointingHandCursor);
    settings->setPopupMode(QToolButton::InstantPopup);
    settings->setStyleSheet(
        QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    settings->setIcon(kit.icons.x16().mainMenuSettings().icon(QColor(Qt::white), QSize(18, 18)));
    settings->setMenu(_settings);
    row->addWidget(settings);
    return header;
}

QWidget* DetailedCallControlBody::makeInformationColumn(QWidget* parent, const QString& callId) {
    const CallViewKit kit = callViewKit(_container);
    const CallDetails details = _container.read(callDetailsProvider, callId);
    const auto call = callRecord(_container, callId).value_or(parlokit::Call{});
    auto* info = new QWidget(parent);
    info->setObjectName(QStringLiteral("callInformationColumn"));
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(0);

    // Top two thirds: the initial, then who it is.
    auto* top = new QVBoxLayout;
    top->setSpacing(15);
    top->addWidget(new InitialCircle(initialOf(details.contact.displayName), info), 4);
    auto* card = new QFrame(info);
    card->setObjectName(QStringLiteral("callContactCard"));
    card->setStyleSheet(QStringLiteral("QFrame#callContactCard { background: white; border-radius: 6px; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 8, 12, 8);
    cardRow->addWidget(contactKindIcon(details.contact, kit.icons)
                           .svg(kit.colors.text(), BoxFit::contain, 16, 16, false, card));
    auto* name = new QLabel(details.contact.displayName, card);
    name->setObjectName(QStringLiteral("callContactName"));
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    cardRow->addWidget(name, 1);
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
    auto* reinvite = new QWidget(info);
    reinvite->setObjectName(QStringLiteral("videoReinviteNote"));
    auto* reinviteRow = new QHBoxLayout(reinvite);
    reinviteRow->setContentsMargins(0, 0, 0, 0);
    reinviteRow->addStretch();
    reinviteRow->addWidget(new SpinKit(SpinKit::Kind::ring, QColor(Qt::white), 15, 1000, reinvite, 2));
    auto* note = new QLabel(kit.texts->mixerChangingVideoStreamsPleaseWait(), reinvite);
    note->setStyleSheet(QStringLiteral("color: white;"));
    reinviteRow->addWidget(note);
    reinviteRow->addStretch();
    bottom->addWidget(reinvite);
    auto* badge = new CallStateBadge(_container, call, info);
    badge->setFixedHeight(35);
    bottom->addWidget(badge, 0, Qt::AlignHCenter);
    auto* buttons = new QWidget(info);
    buttons->setObjectName(QStringLiteral("callScreenButtons"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(25);
    buttonRow->addStretch();
    bottom->addWidget(buttons);
    bottom->addStretch();
    column->addLayout(bottom, 1);

    // The badge and the buttons follow the call's state.
    auto rebuildButtons = [this, buttons, buttonRow, callId](parlokit::CallState state) {
        while (buttonRow->count() > 1) {
            QLayoutItem* item = buttonRow->takeAt(1);
            delete item->widget();
            delete item;
        }
        QList<CallBatchControlButtonType> types{CallBatchControlButtonType::hangup};
        if (state == parlokit::CallState::incoming) {
            types = {CallBatchControlButtonType::answerAudio, CallBatchControlButtonType::answerVideo,
                     CallBatchControlButtonType::hangup};
        }
        for (const auto type : types) {
            buttonRow->addWidget(new CallBatchControlButton(_container, type, std::nullopt, callId, buttons));
        }
        buttonRow->addStretch();
    };
    auto shownState = std::make_shared<std::optional<parlokit::CallState>>();
    auto apply = [badge, reinvite, rebuildButtons, shownState](const parlokit::Call& c) {
        badge->setCall(c);
        reinvite->setVisible(c.callState == parlokit::CallState::videoReinviting);
        const bool incoming = c.callState == parlokit::CallState::incoming;
        if (!*shownState || (**shownState == parlokit::CallState::incoming) != incoming) {
            rebuildButtons(c.callState);
        }
        *shownState = c.callState;
    };
    apply(call);
    if (callRecord(_container, callId)) {
        _watch.watch(parlokit::callControllerProvider(callId), apply);
    }
    _watch.watch(callDetailsProvider(callId),
                 [name](const CallDetails& d) { name->setText(d.contact.displayName); });
    return info;
}

void DetailedCallControlBody::buildView() {
    delete _view;
    const CallViewKit kit = callViewKit(_container);
    CallViewRoles roles;
    roles.id = _id;
    roles.isConference = _isConference;
    auto& container = _container;
    roles.builder = [&container](QWidget* parent, ActionType action, bool isActivated,
                                 std::function<void()> performAction, bool performingAction,
                                 const parlokit::ConferenceOrCallLocalState& state) {
        return builder(parent, container, action, std::move(performAction), state, isActivated,
                       performingAction);
    };
    QPointer<DetailedCallControlBody> self(this);
    roles.onAction = [self](ActionType action) {
        if (self) {
            self->onAction(action);
        }
    };
    roles.informationColumn = [self](QWidget* parent, const QString& callId) -> QWidget* {
        return self ? self->makeInformationColumn(parent, callId) : new QWidget(parent);
    };
    roles.cameraOn = kit.icons.x24().videoOn();
    roles.cameraOff = kit.icons.x24().videoOff();
    roles.header = [self](QWidget* parent) -> QWidget* {
        return self ? self->makeHeader(parent) : new QWidget(parent);
    };
    roles.headerColor = kit.colors.primary();
    roles.meLabel = kit.texts->mixerMe();
    roles.myCameraLabel = kit.texts->mixerMyCamera();
    const CallViewFactory factory = _container.read(callViewFactoryProvider);
    _view = factory ? factory(_container, roles, this) : plainCallView(_container, roles, this);
    layout()->addWidget(_view);
}

void DetailedCallControlBody::onAction(ActionType action) {
    switch (action) {
    case ActionType::transfer: {
        QPointer<DetailedCallControlBody> self(this);
        const QString callId = _id;
        TransferDialogHooks hooks;
        hooks.setTransferNumber = [self](const QString& n) {
            if (self) {
                self->_transferNumber = n;
            }
        };
        hooks.transferNumber = [self] { return self ? self->_transferNumber : QString(); };
        // The engine offers no attended transfer: the screen keeps the call and number only.
        hooks.attended = [self, callId] {
            if (self) {
                self->_attended = std::make_pair(callId, self->_transferNumber);
            }
        };
        (void)openTransferDialog(window(), _container, callId, std::move(hooks));
        return;
    }
    case ActionType::dtmf:
        (void)openDtmfDialog(window(), _container);
        return;
    case ActionType::desktop:
        shareDesktop();
        return;
    default:
        return;
    }
}

void DetailedCallControlBody::shareDesktop() {
    const auto instance = _container.read(engineInstanceProvider);
    if (!instance || !instance->screen) {
        return;
    }
    const auto& screen = *instance->screen;
    const int width = int(screen.frame.width() * screen.scaleFactor);
    const int height = int(screen.frame.height() * screen.scaleFactor);
    if (_isConference) {
        _container.notifier(parlokit::conferenceControllerProvider, _id).switchDesktopSharing(width, height);
    } else if (callRecord(_container, _id)) {
        _container.notifier(parlokit::callControllerProvider, _id).switchDesktopSharing(width, height);
    }
}

DetailedCallControl::DetailedCallControl(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("detailedCallControl"));
    const CallViewKit kit = callViewKit(container);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _waiting = new WaitingCard(kit.texts->ConferenceWaitingAnotherParticipants(), kit.colors.primary(), this);
    _watch.watch(
        parlokit::appCallStateProvider,
        [](const parlokit::AppCallState& s) -> std::optional<QString> {
            if (s.conferenceId) {
                return s.conferenceId;
            }
            if (!s.activeCalls.isEmpty()) {
                return s.activeCalls.first();
            }
            return std::nullopt;
        },
        [this](const std::optional<QString>& id) { showId(id); });
}

void DetailedCallControl::showId(const std::optional<QString>& id) {
    if (!id) {
        // The last call ended: the body goes with it.
        delete _body;
        _waiting->show();
        placeWaitingCard();
        return;
    }
    _waiting->hide();
    if (_body) {
        _body->setId(*id);
        return;
    }
    _body = new DetailedCallControlBody(_container, *id, this);
    layout()->addWidget(_body);
}

void DetailedCallControl::placeWaitingCard() {
    const int w = width() / 2;
    const int h = _waiting->sizeHint().height();
    _waiting->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void DetailedCallControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeWaitingCard();
}

void DetailedCallControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, QColor(0x0D, 0x47, 0xA1));
    gradient.setColorAt(1, QColor(0x42, 0xA5, 0xF5));
    painter.fillRect(rect(), gradient);
}

} // namespace talvano
