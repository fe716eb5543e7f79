/*
 * Chooses which call or conference fills the details pane and connects its view to the rest of the
 * screen. DetailedCallControl derives one id from the app's call state and either shows the
 * waiting card or hands the id to DetailedCallControlBody. On a new id the body renews its
 * listener and watches, refills the settings menu and builds a new view through the factory. The
 * view reaches back through the roles for its header, information column and button presses. The
 * settings menu belongs to the body, so it outlives each view.
 */
#include "talvano/pages/call_screen/detailed_call_control.h"

#include "parlokit/providers/call_providers.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/spin_kit.h"
#include "talvano/components/waiting_card.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/call_buttons/single_call_control_button.h"
#include "talvano/pages/call_screen/call_dialogs.h"
#include "talvano/pages/call_screen/call_information_column.h"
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

DetailedCallControlBody::DetailedCallControlBody(platform::ProviderContainer& container, QString id,
                                                 QWidget* parent)
    : QWidget(parent), _container(container), _id(std::move(id)), _settings(new QMenu(this)) {
    setObjectName(QStringLiteral("detailedCallControlBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _settings->setObjectName(QStringLiteral("callSettingsMenu"));
    _settings->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    // Comes last because rebind fills the menu and adds the view to the layout, so both must
    // exist.
    rebind();
}

DetailedCallControlBody::~DetailedCallControlBody() = default;

void DetailedCallControlBody::setId(const QString& id) {
    // Setting the id already shown leaves the view, its watches and the menu untouched.
    if (id == _id) {
        return;
    }
    _id = id;
    rebind();
}

void DetailedCallControlBody::rebind() {
    // Conference check and error listener are renewed with the id; the transfer number stays.
    _isConference = _container.read(parlokit::appCallStateProvider).conferenceId == _id;
    // The old listener and watches go first, so that nothing bound to the previous id can still
    // update the body once the new view stands.
    _errors = {};
    _watch.clear();
    if (!_isConference && callRecord(_container, _id)) {
        auto& call = _container.notifier(parlokit::callControllerProvider, _id);
        QPointer<DetailedCallControlBody> self(this);
        _errors = call.errorStream().listen([self](const parlokit::CallError& error) {
            // Other call errors are passed over here; the alert concerns failed video re-invites
            // alone. The guard turns null when the body is destroyed.
            if (!self || error != parlokit::CallError::videoReinviteError) {
                return;
            }
            WidgetScreenContext screen(self, self->_container);
            screen.simpleAlert(AlertType::error, screen.localizations().mixerVideoError(),
                               screen.localizations().mixerErrorChangingMediaStreams());
        });
        // These two fields are the ones fillSettingsMenu tests on a call, so other changes, such
        // as hold or mute, need not rebuild the menu and close it under the user.
        _watch.watch(
            parlokit::callControllerProvider(_id),
            [](const parlokit::Call& c) { return std::make_pair(c.isVideoSending, c.desktopSharing); },
            [this](const std::pair<bool, parlokit::CallDesktopSharingMode>&) { rebuildSettingsMenu(); });
    } else {
        rebuildSettingsMenu();
    }
    // Only the number of participants is selected, because the title uses nothing else of the
    // conference state.
    if (_isConference) {
        _watch.watch(
            parlokit::conferenceControllerProvider(_id),
            [](const parlokit::ConferenceState& s) { return int(s.participants.size()); },
            [this](int) {
                // The watch is set up before buildView makes the header, so there may be no title
                // yet; makeHeader sets the text itself.
                if (_title) {
                    _title->setText(headerTitle());
                }
            });
    }
    // Comes after the steps above because the view is built from _isConference, and its header
    // takes over the menu.
    buildView();
}

QString DetailedCallControlBody::headerTitle() const {
    // A single call counts as two, the user and the far end. A conference shows the length of its
    // participant list, so three entries give 3.
    const qint64 participants =
        _isConference ? _container.read(parlokit::conferenceControllerProvider, _id).participants.size() : 2;
    return callViewKit(_container).texts->mixerConferenceOfNumberParticipants(MessageArgument(participants));
}

void DetailedCallControlBody::rebuildSettingsMenu() {
    _settings->clear();
    // clear() drops the actions only: the submenus it made stay its children.
    qDeleteAll(_settings->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    // Emptied here because fillSettingsMenu can return before it assigns the list, and the old
    // call's resolutions would then remain.
    _resolutions.clear();
    fillSettingsMenu();
    updateSettingsButton();
}

void DetailedCallControlBody::fillSettingsMenu() {
    if (_isConference) {
        return;
    }
    const auto call = callRecord(_container, _id);
    // There is a resolution to choose only while the call sends video that is not the desktop. In
    // the other cases the menu stays empty, and updateSettingsButton then disables its button.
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
        // Copied so that the entry stays tied to the call it was made for, even if the body has
        // moved to another id.
        const QString id = _id;
        resolution->addAction(r, this, [id, r] { chooseOutgoingResolution(id, r); });
    }
}

void DetailedCallControlBody::updateSettingsButton() {
    // An empty menu would open as a blank popup that eats the next click.
    if (_settingsButton) {
        _settingsButton->setEnabled(!_settings->isEmpty());
    }
}

// Runs when the view calls its header role. It points _title and _settingsButton at the new
// widgets, so later updates of the title and menu reach the header on show.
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
    const SvgGenImage gear = kit.icons.x16().mainMenuSettings();
    QIcon icon = gear.icon(QColor(Qt::white), QSize(18, 18));
    // Off while there is nothing to choose, and it shows.
    icon.addPixmap(gear.pixmap(QColor(255, 255, 255, 90), BoxFit::contain, 18, 18), QIcon::Disabled);
    settings->setIcon(icon);
    // setMenu does not take ownership: the menu remains a child of the body and survives when the
    // view and this header are deleted.
    settings->setMenu(_settings);
    row->addWidget(settings);
    _settingsButton = settings;
    updateSettingsButton();
    return header;
}

QWidget* DetailedCallControlBody::makeInformationColumn(QWidget* parent, const QString& callId) {
    // Its watches are its own: the video view drops the column when video starts.
    return new CallInformationColumn(_container, callId, parent);
}

void DetailedCallControlBody::buildView() {
    // The old view is deleted at once, not later, so its buttons and watches are gone before the
    // new view is made.
    delete _view;
    const CallViewKit kit = callViewKit(_container);
    CallViewRoles roles;
    roles.id = _id;
    roles.isConference = _isConference;
    auto& container = _container;
    roles.builder = [&container](QWidget* parent, ActionType action, bool isActivated,
                                 std::function<void()> performAction, bool performingAction,
                                 const parlokit::ConferenceOrCallLocalState& state) {
        // The role and the free function order their arguments differently. The two flags are both
        // bool, so the compiler would not notice if they were swapped.
        return builder(parent, container, action, std::move(performAction), state, isActivated,
                       performingAction);
    };
    // The view keeps its own copies of the roles and copies them again for a press, so a role may
    // be called when the body is already gone. The guard makes such a call harmless to the body.
    QPointer<DetailedCallControlBody> self(this);
    roles.onAction = [self](ActionType action) {
        if (self) {
            self->onAction(action);
        }
    };
    roles.informationColumn = [self](QWidget* parent, const QString& callId) -> QWidget* {
        // The view puts the result straight into a layout, so without a body an empty widget is
        // returned, not null.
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
    // Calling an empty std::function throws, so a provider that yields none falls back to the
    // plain view.
    _view = factory ? factory(_container, roles, this) : plainCallView(_container, roles, this);
    layout()->addWidget(_view);
}

void DetailedCallControlBody::onAction(ActionType action) {
    switch (action) {
    case ActionType::transfer: {
        QPointer<DetailedCallControlBody> self(this);
        // Fixed when the dialog opens: the body may move to another id while the dialog is up, and
        // the transfer must still concern this call.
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
    // The remaining actions need nothing more from the screen; the view has run its own step
    // before calling this.
    default:
        return;
    }
}

void DetailedCallControlBody::shareDesktop() {
    const auto instance = _container.read(engineInstanceProvider);
    // Without an engine instance or a known screen there is no size to offer, so the press does
    // nothing.
    if (!instance || !instance->screen) {
        return;
    }
    const auto& screen = *instance->screen;
    // Converts the frame to physical pixels: 1440 by 900 at a scale factor of 2 gives 2880 by
    // 1800. The cast drops a fraction, so 1367 at 1.5 gives 2050.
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
    // The card is a child outside the layout, so placeWaitingCard has to position it; the layout
    // is left to the body.
    _waiting = new WaitingCard(kit.texts->ConferenceWaitingAnotherParticipants(), kit.colors.primary(), this);
    _watch.watch(
        parlokit::appCallStateProvider,
        [](const parlokit::AppCallState& s) -> std::optional<QString> {
            // A conference wins over single calls: with conference "c" and calls "a" and "b" the
            // result is "c", without the conference it is "a", and with neither it is empty, which
            // brings up the waiting card.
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
    // An existing body is moved to the new id, not replaced, so it keeps its place in the layout;
    // a new one is made only when none is there.
    if (_body) {
        _body->setId(*id);
        return;
    }
    _body = new DetailedCallControlBody(_container, *id, this);
    layout()->addWidget(_body);
}

void DetailedCallControl::placeWaitingCard() {
    // Half the width, at the height the card asks for, centred: in an 800 by 600 pane a card 100
    // high lands at (200, 250) and is 400 wide.
    const int w = width() / 2;
    const int h = _waiting->sizeHint().height();
    _waiting->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

QWidget* DetailedCallControl::waitingCard() const {
    return _waiting;
}

void DetailedCallControl::changeEvent(QEvent* event) {
    // The card got its text as a finished string, so a language switch has to fetch it again.
    if (event->type() == QEvent::LanguageChange && _waiting) {
        _waiting->setText(callViewKit(_container).texts->ConferenceWaitingAnotherParticipants());
    }
    QWidget::changeEvent(event);
}

void DetailedCallControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The card is moved even while hidden, so it follows the pane's size during a call.
    placeWaitingCard();
}

void DetailedCallControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The gradient ends at the current width, so it is made anew on each paint and spans the pane
    // after a resize.
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, QColor(0x0D, 0x47, 0xA1));
    gradient.setColorAt(1, QColor(0x42, 0xA5, 0xF5));
    painter.fillRect(rect(), gradient);
}

} // namespace talvano
