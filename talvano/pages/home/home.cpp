/*
 * Builds the home screen and ties its areas to the application's state. Watches on the user,
 * campaign, menu key and dial pad replace panes or resize the dialer area, while separate
 * subscriptions follow the session, domain settings, token and unread count. An application-wide
 * event filter turns pointer movement into presence activity and key presses in the dial area into
 * calls. Settings and token outcomes matter mostly to operators: they either make the operator
 * ready for calls or lead to an alert through errorAlertLater. The destructor ends the filter and
 * the subscriptions before the widgets they use are destroyed.
 */
#include "talvano/pages/home/home.h"

#include "talvano/components/animations.h"
#include "talvano/components/simple_alert.h"
#include "talvano/exceptions/api_returned_zendra_exception.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/window_state_provider.h"
#include "talvano/pages/app_bar/talvano_app_bar.h"
#include "talvano/pages/menu/menu.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/user_provider.h"
#include "talvano/styles/palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdint>
#include <iostream>

namespace talvano {

namespace {

QVBoxLayout* column(QWidget* widget, int sideMargin = 0) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    layout->setSpacing(0);
    return layout;
}

// Replaces what an area shows with a new pane (or nothing).
QWidget* placePane(QWidget& area, QPointer<QWidget>& current, QWidget* next) {
    // The caller has already made the next pane, so both exist for a moment. Deleting at once also
    // takes the old pane out of the layout, and deleting null is harmless for an area that was
    // empty.
    delete current.data();
    current = next;
    if (next) {
        area.layout()->addWidget(next);
        next->show();
    }
    // An area without a pane is hidden so that it takes no room in the column.
    area.setVisible(next != nullptr);
    return next;
}

void homeAlert(QWidget* window, platform::ProviderContainer& container, AlertType type, const QString& title,
               const std::optional<QString>& text) {
    const auto icons = installedIcons(container);
    const auto texts = container.read(localizationsProvider);
    simpleAlert(window, AlertKit{texts.get(), &icons->x16(), AlertStyle::of(homeDesign(container))}, type,
                title, text);
}

// Rethrows the stored error to learn its type: an API error gives a text with its code, and
// anything else counts as a missing token.
QString zendraFailureText(const std::exception_ptr& error, const TalvanoLocalizations& texts) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiReturnedZendraException& e) {
        return texts.zendraApiError(e.code);
    } catch (...) {
        return texts.zendraNoToken();
    }
}

} // namespace

Home::Home(platform::ProviderContainer& container, Navigate navigate, QWidget* parent)
    : QWidget(parent), _container(container), _navigate(std::move(navigate)),
      unreadMessageAnimation(
          this, 0.0, 1.0,
          [this](double value) { _container.notifier(unreadMessagesAnimationProvider).setState(value); }),
      _watch(this, container) {
    setObjectName(QStringLiteral("Home"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    _appBar = new TalvanoAppBar(container, _navigate, this);
    _menu = new Menu(container, &_body);
    column(&_operatorArea);
    column(&_searchArea, 10);
    column(&_listArea);
    column(&_dialerArea);

    _rule.setFixedHeight(ruleHeight);
    _rule.setAutoFillBackground(true);
    QPalette primary = _rule.palette();
    primary.setColor(QPalette::Window, palette::primary.colorFor(homeDesign(container)));
    _rule.setPalette(primary);
    // The dial area takes the focus on a click so that its keys reach the handler.
    _dialArea.setFocusPolicy(Qt::ClickFocus);
    // The layouts make these member widgets children of one another. Members are destroyed in
    // reverse order of declaration, so _rule and _dialerArea go before _dialArea, and _body goes
    // last. Keep a parent declared before its children, or the parent's destructor would try to
    // delete a member.
    auto* dial = column(&_dialArea);
    dial->addWidget(&_rule);
    dial->addWidget(&_dialerArea);

    auto* body = column(&_body);
    body->addWidget(&_operatorArea);
    body->addWidget(_menu);
    body->addWidget(&_searchArea);
    body->addWidget(&_listArea, 1);
    _activeCallsPane = makeHomePane(container, HomePane::activeCalls, &_body);
    body->addWidget(_activeCallsPane);
    body->addWidget(&_dialArea);

    auto* layout = column(this);
    layout->addWidget(_appBar);
    layout->addWidget(&_body, 1);

    placePane(_searchArea, _searchPane, makeHomePane(container, HomePane::searchNumber, &_searchArea));
    placePane(_dialerArea, _dialerPane, makeHomePane(container, HomePane::dialer, &_dialerArea));
    _dialerArea.show();

    // The operator pane depends on two states. Each of these two watches receives one half of the
    // choice and reads the other from the container, so either change gives the right pane.
    _watch.watch(
        userProvider, [](const AppUser& user) { return user.isOperator; },
        [this](bool isOperator) {
            showOperatorArea(isOperator,
                             _container.read(appStateControllerProvider).currentCampaign.has_value());
        });
    _watch.watch(
        appStateControllerProvider, [](const AppState& s) { return s.currentCampaign.has_value(); },
        [this](bool campaign) { showOperatorArea(_container.read(userProvider).isOperator, campaign); });
    _watch.watch(menuKeyProvider, [this](MenuKey key) { showList(key); });
    _watch.watch(dialpadVisibilityProvider, [this](bool shown) {
        _dialerArea.setFixedHeight(shown ? dialerHeight : dialerHeightSmall);
    });

    // Sign-out leaves the home screen; the page may go with the navigation, so it runs later.
    _session = container.listen(
        authorizationDataProvider,
        [this](const std::shared_ptr<AuthorizationData>&, const std::shared_ptr<AuthorizationData>& session) {
            if (!session && _navigate) {
                QTimer::singleShot(0, this, [go = _navigate] { go(QStringLiteral("/login")); });
            }
        });
    // Listened, not watched: each fetch's outcome gets its own checks, even one equal to the last.
    _domainSettings = container.listen(
        domainSettingsProvider, [this](const DomainSettingsValue& value) { domainSettingsChanged(value); });
    _zendraToken = container.listen(zendraAuthProvider,
                                    [this](const ZendraAuthValue& token) { zendraTokenChanged(token); });
    // The count may be reported before this call returns. That is harmless: unreadChanged needs
    // only members that are already constructed.
    _unread = watchHomeCount(container, container.read(homePaneSlotsProvider).unreadChats,
                             [this](int count) { unreadChanged(count); });
    if (const auto& keep = container.read(homePaneSlotsProvider).keepOperatorBroker) {
        _broker = keep(container);
    }
    // Mouse moves go to the innermost widget, so a filter on _body alone would miss those over its
    // children.
    qApp->installEventFilter(this);
}

Home::~Home() {
    // The filter and the callbacks use this page's members, so they end before any member is
    // destroyed.
    qApp->removeEventFilter(this);
    _session = {};
    _unread = {};
    _domainSettings = {};
    _zendraToken = {};
    _broker = {};
    unreadMessageAnimation.stop();
}

// A user who is not an operator gets no pane, which hides the area. For an operator, a current
// campaign replaces the control pane with the campaign pane.
void Home::showOperatorArea(bool isOperator, bool campaign) {
    QWidget* pane = nullptr;
    if (isOperator) {
        pane = makeHomePane(_container, campaign ? HomePane::campaignPanel : HomePane::operatorControl,
                            &_operatorArea);
    }
    placePane(_operatorArea, _operatorPane, pane);
}

// Every key other than history shows the contacts.
void Home::showList(MenuKey key) {
    placePane(_listArea, _listPane,
              makeHomePane(_container, key == MenuKey::history ? HomePane::history : HomePane::contacts,
                           &_listArea));
}

void Home::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the page is shown again, but entering the home screen is
    // reported once per page.
    if (_entered) {
        return;
    }
    _entered = true;
    // After the first frame: the home geometry and the details pane's content and width.
    QTimer::singleShot(0, this, [this] {
        // Without a main window controller there is no window to adjust, so the step is skipped.
        if (_container.read(mainWindowControllerProvider)) {
            _container.notifier(windowStateProvider).enteredHomeScreen();
        }
    });
}

// Sees the events of the whole application. Moves are observed and passed on; a dial key is
// swallowed only if onDialKey returns true. A key that a child of the dial area leaves unaccepted
// is offered to its parents by Qt and so can arrive here too.
bool Home::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // isAncestorOf stops at window borders, so movement in a dialog opened from the body does
        // not count.
        if (widget == &_body || _body.isAncestorOf(widget)) {
            onActivity();
        }
    } else if (event->type() == QEvent::KeyPress && watched == &_dialArea) {
        return onDialKey(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void Home::onActivity() {
    const AppState state = _container.read(appStateControllerProvider);
    // Mouse moves come in quick succession. The lock set at the end of this method makes the
    // following ones return here while it is held.
    if (state.stateCheckLock) {
        return;
    }
    auto& app = _container.notifier(appStateControllerProvider);
    const QString presence = state.appPresence ? state.appPresence->statusText : QString();
    // Movement brings an operator back from away only when ready for calls and not in
    // do-not-disturb; the first preloaded status is then set. When already online, the away timer
    // is refreshed instead. Any other presence just takes the lock.
    if (presence == QLatin1String("op_away") && state.readyForCalls &&
        !_container.read(doNotDisturbProvider)) {
        app.updatePresence(preloadedStatuses()[0]);
    } else if (presence == QLatin1String("Online")) {
        app.refreshTimerForAwayStatus();
    }
    app.createCheckLock();
}

bool Home::onDialKey(QKeyEvent* event) {
    // Holding Enter down must not place one call after another.
    if (event->isAutoRepeat()) {
        return false;
    }
    // Return with the keypad modifier does not start a call.
    if (event->key() == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier)) {
        const QString number = _container.read(dialNumberProvider);
        if (number.isEmpty()) {
            homeAlert(window(), _container, AlertType::info,
                      _container.read(localizationsProvider)->emptyNumberError(), std::nullopt);
            // False lets the key travel on; only a press that places a call is consumed.
            return false;
        }
        const auto services = _container.read(appStateServicesProvider);
        const QString domain = _container.read(domainProvider).domainName;
        // The contacts service supplies the details when there is one; otherwise the call goes out
        // with the bare number and domain.
        const CallDetails details = services.contacts ? services.contacts->searchCallDetails(number, domain)
                                                      : CallDetails::unknown(number, domain);
        (void)_container.notifier(appStateControllerProvider).placeCall(details);
        _container.notifier(dialNumberProvider).setState(QString());
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        // Clears the number but still returns false below, so Escape also reaches its usual
        // handling.
        _container.notifier(dialNumberProvider).setState(QString());
    }
    return false;
}

// Acts only when the count crosses between zero and above. For counts 0, 2, 5, 0 the blink starts
// at 2, ignores 5 and stops at the last 0.
void Home::unreadChanged(int count) {
    if (count > 0 && !_isAnimating) {
        startAnimation();
    } else if (count == 0 && _isAnimating) {
        stopAnimation();
    }
}

void Home::startAnimation() {
    // Set before the early return below, so that a count of 0 later resets the instant, standing
    // blink as well.
    _isAnimating = true;
    const auto half = animationDuration(unreadBlink);
    if (half.count() == 0) {
        // Animations are instant: the blink stands at its bright end.
        _container.notifier(unreadMessagesAnimationProvider).setState(1.0);
        return;
    }
    // The duration covers both halves of a blink: a half of 750 ms gives 1500 ms.
    unreadMessageAnimation.start(2 * half);
}

void Home::stopAnimation() {
    // Stopped before the 0.0 is written, so that no further animation step replaces it.
    unreadMessageAnimation.stop();
    _container.notifier(unreadMessagesAnimationProvider).setState(0.0);
    _isAnimating = false;
}

void Home::zendraTokenChanged(const ZendraAuthValue& token) {
    if (!_container.read(userProvider).isOperator) {
        return;
    }
    const DomainSettingsValue current = _container.read(domainSettingsProvider);
    const auto* held = current.valueOrNull();
    // Missing settings count as type 0, so the operator is made ready without waiting for a card.
    const std::int64_t cardType = held && *held ? (*held)->s112Type : 0;
    if (cardType != 2) {
        // An operator with a card of type 1 is made ready by the operator panel.
        if (cardType != 1) {
            _container.notifier(appStateControllerProvider).readyToRecieveCalls(true);
        }
        return;
    }
    const auto texts = _container.read(localizationsProvider);
    // Type 2 needs the token. A failure or an answer with an empty token raises an alert; a
    // loading state or a filled token does nothing here.
    if (token.hasError()) {
        errorAlertLater(texts->errorDataLoading(), zendraFailureText(token.error(), *texts));
    } else if (const auto* answer = token.valueOrNull();
               token.hasData() && *answer && (*answer)->accessToken.isEmpty()) {
        errorAlertLater(texts->errorDataLoading(), texts->zendraNoToken());
    }
}

void Home::domainSettingsChanged(const DomainSettingsValue& value) {
    // Failed settings must not keep the user from taking calls. There is no return here: if the
    // value still holds settings, the checks below run on them.
    if (value.hasError()) {
        _container.notifier(appStateControllerProvider).readyToRecieveCalls(true);
    } else if (value.isLoading()) {
        // The fetch's outcome follows; checking the earlier settings now would alert twice.
        return;
    }
    const auto* held = value.valueOrNull();
    if (!held || !*held || !_container.read(userProvider).isOperator) {
        return;
    }
    const pbxrest::DomainSettings& settings = **held;
    // Other types have no card to check.
    if (settings.s112Type != 1 && settings.s112Type != 2) {
        return;
    }
    // Type 2 needs the token service and broker addresses besides the card's. The checks stop at
    // the first one missing, so a single alert appears; type 1 with a card address goes straight
    // to the rebuild.
    const bool withBroker = settings.s112Type == 2;
    const auto texts = _container.read(localizationsProvider);
    if (settings.s112Url.isEmpty()) {
        errorAlertLater(texts->errorLoadingCard(), texts->cardUrlNotSet());
        return;
    }
    if (withBroker && settings.zendraUrl.isEmpty()) {
        errorAlertLater(texts->errorLoadingCard(), texts->zendraUrlNotSet());
        return;
    }
    if (withBroker && settings.rabbitUrl.isEmpty()) {
        errorAlertLater(texts->errorLoadingCard(), texts->rabbitUrlNotSET());
        return;
    }
    std::cout << "amqpdbgr trying to CREATE with clean connections..." << std::endl;
    if (const auto& rebuild = _container.read(homePaneSlotsProvider).rebuildOperatorBroker) {
        rebuild(_container);
    }
}

void Home::errorAlertLater(const QString& title, const QString& text) {
    // Opens outside the change that caused it; never once the page is gone.
    QTimer::singleShot(0, this, [this, title, text] {
        // The operator becomes ready in spite of the error, before the alert is shown.
        _container.notifier(appStateControllerProvider).readyToRecieveCalls(true);
        homeAlert(window(), _container, AlertType::error, title, text);
    });
}

} // namespace talvano
