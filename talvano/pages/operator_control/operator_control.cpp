/*
 * Turns the app state's presence and readiness into a row of status text and buttons, and turns
 * presses back into a new presence. A press only writes to appStateControllerProvider; the watch
 * set up in the constructor brings the change back to showRow, which rebuilds the buttons. The
 * card page's readiness and failure take a second path into showCardReady, which blocks, enables
 * or explains the ready button. The fade runs beside both and leaves its value in _opacity, where
 * a rebuilt button picks it up.
 */
#include "talvano/pages/operator_control/operator_control.h"

#include "talvano/components/animations.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/pages/operator_control/operator_control_button.h"
#include "talvano/pages/operator_control/operator_icon.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/webview/webview_providers.h"
#include "talvano/styles/palette.h"
#include "talvano/utils/format_helpers.h"
#include "talvano/utils/status_color.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvano {

namespace {

// Presence texts that rowFor compares exactly, upper and lower case included, and that the buttons
// publish. If the two uses drifted apart, a break would end in rowFor's default row.
const QString online = QStringLiteral("Online");
const QString onBreak = QStringLiteral("op_break");

// The panel's own blue: the primary buttons' fill and the secondary ones' border.
const QColor panelBlue = QColor::fromRgba(0xFF33A6F3);

const WebviewId cardPage{WebviewUrlType::operatorCard};
const WebviewId accountPage{WebviewUrlType::account};

std::optional<QString> presenceText(const AppState& state) {
    return state.appPresence ? std::optional<QString>(state.appPresence->statusText) : std::nullopt;
}

// The ready button rests near full strength and dips to the low end only briefly: a linear
// fade spends half its time in the pale half, where the button reads as disabled.
double fadeAt(double way) {
    // With the ends at 1.0 and 0.7, a way of 0.5 gives 1.0 - 0.3 * 0.25 = 0.925, where a linear
    // fade would already be at 0.85; a way of 1 gives 0.7.
    return OperatorControl::fadeHigh - (OperatorControl::fadeHigh - OperatorControl::fadeLow) * way * way;
}

QVBoxLayout* centredColumn(QWidget* widget) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

} // namespace

// Readiness matters for "op_away" and "busy" alone: "op_away" gives away when ready and
// awaitingOperator when not. "Online", an unknown text and a missing presence, which becomes the
// empty text, all fall through to awaitingCall.
OperatorControl::Row OperatorControl::rowFor(const std::optional<QString>& presence, bool readyForCalls) {
    const QString text = presence.value_or(QString());
    if (text == onBreak) {
        return Row::onBreak;
    }
    if (text == QLatin1String("op_away")) {
        return readyForCalls ? Row::away : Row::awaitingOperator;
    }
    // "busy" before the operator is ready is the sign-in's; once ready it is the away timer's,
    // and the operator must keep a way back to work from it.
    if (text == QLatin1String("busy") && !readyForCalls) {
        return Row::awaitingOperator;
    }
    if (text == QLatin1String("op_aftercall")) {
        return Row::afterCall;
    }
    return Row::awaitingCall;
}

OperatorControl::OperatorControl(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _texts(container.read(localizationsProvider)),
      _design(homeDesign(container)),
      _animation(this, 0.0, 1.0, [this](double way) { setOpacity(fadeAt(way)); }), _watch(this, container) {
    setObjectName(QStringLiteral("OperatorControl"));
    setFixedHeight(panelHeight);

    // Only the account page announces campaigns, and nothing else reads it before one
    // runs: it is made here, for every operator, together with the card page.
    (void)container.read(webviewStateProvider(accountPage));

    _icon = new OperatorIcon(container, this);
    QFont timeFont = font();
    timeFont.setPixelSize(20);
    timeFont.setWeight(QFont::Medium);
    _time.setFont(timeFont);
    _time.setTextFormat(Qt::PlainText);
    _time.setAlignment(Qt::AlignCenter);

    QFont statusFont = font();
    statusFont.setPixelSize(18);
    statusFont.setBold(true);
    _status.setFont(statusFont);
    _status.setTextFormat(Qt::PlainText);
    _status.setAlignment(Qt::AlignCenter);
    // addButton reaches this layout through _buttonArea.layout(), so it must exist before the
    // watches below can build a row.
    centredColumn(&_buttonArea)->setAlignment(Qt::AlignCenter);

    auto* left = new QWidget(this);
    left->setMinimumWidth(iconColumnWidth);
    auto* leftColumn = centredColumn(left);
    leftColumn->addStretch(1);
    leftColumn->addWidget(_icon, 0, Qt::AlignHCenter);
    // _time, _status, _buttonArea and _cardNote are members that also get a Qt parent from the
    // layouts. Members are destroyed before the QWidget base deletes its children, and each leaves
    // its parent as it goes, so none is deleted twice.
    leftColumn->addWidget(&_time, 0, Qt::AlignHCenter);
    leftColumn->addStretch(1);

    auto* right = new QWidget(this);
    auto* rightColumn = centredColumn(right);
    rightColumn->setSpacing(6);
    rightColumn->addStretch(1);
    rightColumn->addWidget(&_status);
    rightColumn->addWidget(&_buttonArea);
    _cardNote.setTextFormat(Qt::PlainText);
    _cardNote.setAlignment(Qt::AlignCenter);
    // One line that never widens the panel; the whole text is its tooltip.
    _cardNote.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _cardNote.hide();
    rightColumn->addWidget(&_cardNote);
    rightColumn->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    layout->addWidget(left);
    layout->addWidget(right, 1);

    // Watching the card page makes it: its readiness is what the ready button waits for.
    _watch.watch(
        webviewStateProvider(cardPage), [](const WebviewState& s) { return s.isReady; },
        [this](bool ready) {
            _cardReady = ready;
            showCardReady();
        });
    _watch.watch(
        operatorCardFailureProvider, [](const std::optional<OperatorCardFailure>& f) { return f; },
        [this](const std::optional<OperatorCardFailure>& failure) {
            // Taken before _cardFailure is overwritten. The fade starts here when the failure is
            // what first makes the button usable; going from notOpened to notReady, for example,
            // finds it usable already and leaves the fade as it is.
            const bool wasUsable = _cardReady || _cardFailure;
            _cardFailure = failure;
            showCardReady();
            if (failure && !wasUsable) {
                startAnimation();
            }
        });
    // The watch above keeps the button's look in step with the card; this listener starts the
    // fade. It need not ask which row is shown, because without a ready button the fade just
    // updates _opacity.
    _cardReadyListen = container.listen(
        webviewStateProvider(cardPage), [](const WebviewState& s) { return s.isReady; },
        [this](bool, bool ready) {
            if (ready) {
                startAnimation();
            }
        });
    _presenceListen =
        container.listen(appStateControllerProvider, presenceText,
                         [this](const std::optional<QString>&, const std::optional<QString>& now) {
                             // An empty optional is unequal to the text, so a presence that
                             // disappears does not stop the fade.
                             if (now == online) {
                                 stopAnimation();
                             }
                         });
    _watch.watch(
        appStateControllerProvider,
        [](const AppState& s) {
            // Both travel as one value because rowFor needs them together: "busy" picks another
            // row once readyForCalls is true.
            return Shown{presenceText(s), s.readyForCalls};
        },
        [this](const Shown& shown) { showRow(shown); });
    // The state counts the seconds; the panel only shows them.
    _watch.watch(
        appStateControllerProvider, [](const AppState& s) { return s.currentStateSecond; },
        [this](int seconds) { _time.setText(printDuration(std::chrono::seconds(seconds))); });
}

OperatorControl::~OperatorControl() {
    // The listeners go before the fade is stopped, so that none of them can start it again. Their
    // callbacks and the fade's use members that are about to be destroyed.
    _cardReadyListen = {};
    _presenceListen = {};
    _animation.stop();
}

void OperatorControl::changeState(const std::optional<AppPresence>& presence, const QString& state) {
    if (!presence) {
        return;
    }
    // A copy, so that the fields other than the text go out as they were given.
    AppPresence next = *presence;
    next.statusText = state;
    _container.notifier(appStateControllerProvider).updatePresence(next);
}

void OperatorControl::press(const QString& state) {
    changeState(_container.read(appStateControllerProvider).appPresence, state);
}

void OperatorControl::pressReady() {
    // Copied before readyToRecieveCalls runs, so the presence published afterwards builds on the
    // state from before that call, whatever the call changes. Without a presence the readiness is
    // still declared, but no text is published.
    const auto presence = _container.read(appStateControllerProvider).appPresence;
    _container.notifier(appStateControllerProvider).readyToRecieveCalls();
    changeState(presence, online);
}

void OperatorControl::showRow(const Shown& shown) {
    _shown = shown;
    _row = rowFor(shown.presence, shown.readyForCalls);
    for (OperatorControlButton* button : _buttons) {
        delete button;
    }
    _buttons.clear();
    // showCardReady and setOpacity go by this pointer, so it must not outlive the deleted buttons.
    // The awaitingOperator case is the one that sets it again.
    _readyButton = nullptr;

    const QColor white(Qt::white);
    const QColor red = palette::alert.colorFor(_design);
    switch (_row) {
    case Row::onBreak:
        _status.setText(_texts->operatorStateBreak());
        connect(addButton(_texts->operatorControlStopPause(), panelBlue, white, std::nullopt, 3, 2,
                          OperatorControlButton::standardSize),
                &QPushButton::clicked, this, [this] { press(online); });
        break;
    case Row::awaitingCall:
        _status.setText(_texts->operatorWwaitingForAcdCall());
        // Without a fixed size the button takes its text's width plus 16 on each side, at least
        // 64, and is 36 high instead of 30.
        connect(addButton(_texts->operatorControlBreak(), red, white, std::nullopt, 4, 4, std::nullopt),
                &QPushButton::clicked, this, [this] { press(onBreak); });
        break;
    case Row::awaitingOperator:
        _status.setText(_texts->operatorWwaitingForOperator());
        _readyButton = addButton(_texts->operatorReadyForAcceptCalls(), getStatusColor(online), white,
                                 std::nullopt, 3, 2, OperatorControlButton::standardSize);
        connect(_readyButton, &QPushButton::clicked, this, [this] { pressReady(); });
        showCardReady();
        break;
    case Row::away:
        _status.setText(_texts->statusAway());
        break;
    case Row::afterCall:
        _status.setText(_texts->statusAfterCallWork());
        connect(addButton(_texts->operatorControlStopPause(), panelBlue, white, std::nullopt, 3, 2,
                          OperatorControlButton::standardSize),
                &QPushButton::clicked, this, [this] { press(online); });
        // The transparent body goes with elevation 0, so there is no shadow to show through it.
        connect(addButton(_texts->operatorControlBreak(), QColor(Qt::transparent), QColor(Qt::black),
                          panelBlue, 3, 0, OperatorControlButton::standardSize),
                &QPushButton::clicked, this, [this] { press(onBreak); });
        break;
    }
    // The away row has no button. A hidden area takes neither height nor spacing in the column, so
    // the status text stands centred by itself.
    _buttonArea.setVisible(!_buttons.empty());
    // Rows without a ready button need this call too: it removes the note that an earlier
    // awaitingOperator row may have left.
    showCardReady();
}

OperatorControlButton* OperatorControl::addButton(const QString& text, QColor background, QColor foreground,
                                                  std::optional<QColor> border, int radius, int elevation,
                                                  std::optional<QSize> size) {
    auto* button = new OperatorControlButton(
        text, OperatorControlButton::Look{background, foreground, border, radius, elevation, size},
        &_buttonArea);
    _buttonArea.layout()->addWidget(button);
    _buttonArea.layout()->setAlignment(button, Qt::AlignHCenter);
    // A widget created under a parent that is already visible starts hidden, and rows change while
    // the panel is on screen.
    button->show();
    _buttons.push_back(button);
    return button;
}

QString OperatorControl::cardFailureText() const {
    if (!_cardFailure) {
        return {};
    }
    // With no default case, a compiler that checks enum switches can point out a new failure that
    // has no text yet. The return after the switch covers a value outside the listed cases.
    switch (*_cardFailure) {
    case OperatorCardFailure::noBrowserEngine:
        return _texts->operatorCardNoBrowserEngine();
    case OperatorCardFailure::addressNotHttps:
        return _texts->operatorCardAddressNotHttps();
    case OperatorCardFailure::notOpened:
        return _texts->operatorCardNotOpened();
    case OperatorCardFailure::notReady:
        return _texts->operatorCardNotReady();
    }
    return {};
}

void OperatorControl::showCardReady() {
    // The note needs a ready button, a card that is not ready and a known failure, all at once. A
    // card that becomes ready after a failure therefore clears the note even while _cardFailure is
    // still set.
    const bool explained = _readyButton && !_cardReady && _cardFailure;
    _cardNote.setText(explained ? cardFailureText() : QString());
    _cardNote.setToolTip(_cardNote.text());
    _cardNote.setVisible(explained);
    if (!_readyButton) {
        return;
    }
    // Until the card page can take the operator's calls, the button only shows it loads; a
    // card that cannot be shown is explained, and the operator works without it.
    const bool usable = _cardReady || _cardFailure;
    _readyButton->setEnabled(usable);
    _readyButton->setCursor(usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    _readyButton->setBusy(!usable);
    // A new button starts at full opacity; handing it the fade's current value keeps it from
    // jumping when a row is rebuilt in the middle of a fade.
    _readyButton->setOpacity(_opacity);
    // A panel made, or a ready row shown again, while the card is ready already sees no
    // change of the card: without this its button would stand at the pale end for good.
    if (_cardReady && !_animating) {
        startAnimation();
    }
}

void OperatorControl::startAnimation() {
    // Set even when animations are instant and nothing will run; otherwise showCardReady would
    // call this method again each time it finds the card ready.
    _animating = true;
    const auto half = animationDuration(fadeDuration);
    if (half.count() == 0) {
        // Animations are instant: the fade stands at its bright end.
        setOpacity(fadeHigh);
        return;
    }
    // fadeDuration is one half of the time passed on: if animationDuration returns its 1000 ms
    // unchanged, start gets 2000 ms.
    _animation.start(2 * half);
}

void OperatorControl::stopAnimation() {
    _animation.stop();
    // Lets showCardReady start the fade again for a later ready row. _opacity is not reset here,
    // so that row's button begins from the value last stored.
    _animating = false;
}

void OperatorControl::setOpacity(double opacity) {
    // Stored even without a ready button, since the fade can run while another row is shown and
    // showCardReady passes the value to the next button.
    _opacity = opacity;
    if (_readyButton) {
        _readyButton->setOpacity(opacity);
    }
}

void OperatorControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // Rebuilds the row from _shown, the last value showRow was given, so the app state is not
        // read again.
        showRow(_shown);
    }
    QWidget::changeEvent(event);
}

} // namespace talvano
