// GCC 12 reports copies of the optional campaign inside AppState as maybe uninitialized
// (a known false positive of its optional payload analysis).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "talvano/state/app_state_notifier.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/engine_log.h"
#include "parlokit/bindings/media_list_entries.h"
#include "parlokit/bindings/presence_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "parlokit/providers/video_providers.h"
#include "platform/async/spawn.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/main_window_service.h"
#include "talvano/state/settings_hooks.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/user_provider.h"
#include "talvano/utils/number_conversion.h"
#include "talvano/utils/random_string.h"
#include "talvano/utils/sip_peer.h"

#include <QDateTime>
#include <QDir>

#include <chrono>
#include <cstdio>

namespace talvano {

using namespace std::chrono_literals;

namespace {

// This must stay equal to the text of preloadedStatuses()[0]: updatePresence and onAwayTimer
// recognise the online state by comparing status texts with it, so a different spelling would keep
// readiness from arming the away timer.
const QString online = QStringLiteral("Online");

} // namespace

AppStateNotifier::AppStateNotifier(platform::Ref& ref)
    : StateNotifier(AppState{}), _ref(ref), _services(ref.read(appStateServicesProvider)) {
    _windowService = std::make_shared<MainWindowService>(ref, _services);
    if (_services.windowLink.hub()) {
        // The link stores the handler, so it holds the service weakly: the link does not prolong
        // the service's life, and a call arriving after its end gets an exception instead of
        // touching a dead object.
        std::weak_ptr<MainWindowService> service = _windowService;
        _services.windowLink.setMethodHandler(
            [service](platform::WindowMethodCall call,
                      platform::WindowId fromWindowId) -> QCoro::Task<std::optional<QString>> {
                const auto alive = service.lock();
                if (!alive) {
                    throw std::runtime_error("the main window's state has ended");
                }
                return alive->handleMethodCallback(std::move(call), fromWindowId);
            });
        // The link is captured by value, so clearing the handler on disposal does not depend on
        // this object's members.
        ref.onDispose([link = _services.windowLink] { link.setMethodHandler({}); });
    }
    // With fireImmediately, onSession can run inside this constructor with the session already
    // present, or with null when signed out. It therefore relies only on _ref and on state, which
    // are set up by then.
    ref.listen(authorizationDataProvider,
               [this](const std::shared_ptr<AuthorizationData>&,
                      const std::shared_ptr<AuthorizationData>& next) { onSession(next); },
               {.fireImmediately = true});
    _services.contacts->keepCachesFilled(ref);
}

// Clearing the shared flag tells initApp and logout, which hold their own copies of the pointer,
// not to touch members when they resume. The engine log is removed only if this instance installed
// it, because it refers to this container's logger.
AppStateNotifier::~AppStateNotifier() {
    *_alive = false;
    if (_engineLog != nullptr) {
        parlokit::EngineLog::remove(*_engineLog);
    }
}

// Runs for sign-in and sign-out alike. The engine instance receives the session even when it is
// null, so it does not keep the old one; a null session also drops readiness and hides the details
// panel.
void AppStateNotifier::onSession(const std::shared_ptr<AuthorizationData>& session) {
    if (const auto instance = _ref.read(engineInstanceProvider)) {
        instance->authData = session;
    }
    if (!session) {
        readyToRecieveCalls(false);
        _ref.notifier(isDetailsPanelHidden).setState(true);
    }
}

// ---- engine start and its events

void AppStateNotifier::ensureThatParloIsRunning() {
    if (state().parloLoadStatus == ParloLoadStatus::stopped) {
        (void)initParlo();
    }
}

void AppStateNotifier::loadNotifiers(platform::Ref& ref) {
    auto& call = ref.notifier(parlokit::appCallStateProvider);
    auto& configuration = ref.notifier(parlokit::appConfStateProvider);
    auto& presence = ref.notifier(parlokit::appPresenceStateProvider);
    auto& video = ref.notifier(parlokit::appVideoStateProvider);
    parlokit::AppClientController::loadNotifiers(call, configuration, presence, video);
}

// Only the stopped state leads to a start attempt. Success ends in active and any failure in
// error, and both make later calls return the stored status without trying again.
ParloLoadStatus AppStateNotifier::initParlo() {
    if (state().parloLoadStatus != ParloLoadStatus::stopped) {
        return state().parloLoadStatus;
    }
    bool started = false;
    try {
        const auto instance = _ref.read(engineInstanceProvider);
        if (!instance) {
            throw std::runtime_error("no application folder for the engine");
        }
        parlokit::AppClientController::init();
        started = parlokit::AppClientController::start(QDir(instance->appStorage.appData).absolutePath());
        loadNotifiers(_ref);
    } catch (...) {
        platform::logFailure(log(), QStringLiteral("engine start"), std::current_exception());
        // The engine may already have reported a start when loadNotifiers throws, so the flag is
        // reset to keep the log and the subscriptions below from being set up.
        started = false;
    }
    if (started) {
        _engineLog = &log();
        parlokit::EngineLog::install(*_engineLog);
        _incomingCalls = _ref.notifier(parlokit::appCallStateProvider)
                             .incomingCallStream()
                             .listen([this](const QStringList& event) { onIncomingCall(event); });
        _incomingMessages =
            _ref.notifier(parlokit::appConfStateProvider)
                .incomingMessageStream()
                .listen([this](const parlokit::IncomingSipMessage& message) { onIncomingMessage(message); });
    }
    // The status changes last, so code reacting to active finds the log and both event
    // subscriptions in place.
    change([started](AppState& s) {
        s.parloLoadStatus = started ? ParloLoadStatus::active : ParloLoadStatus::error;
    });
    return state().parloLoadStatus;
}

// Gives an empty string while nobody is signed in, so callers can pass the result on without a
// null check.
QString AppStateNotifier::domainName() const {
    const auto session = _ref.read(authorizationDataProvider);
    return session ? session->domainName : QString();
}

// The event carries the call id first and the far end's address second, so a list with fewer than
// two entries is dropped. The details found are stored under the call id, in the same provider
// family that placeCall fills for outgoing calls.
void AppStateNotifier::onIncomingCall(const QStringList& event) {
    if (event.size() < 2 || event[0].isEmpty()) {
        log().warning(QStringLiteral("incoming call without a call id dropped"));
        return;
    }
    const QString shown = toGuiUri(event[1]);
    _ref.notifier(callDetailsProvider, event[0])
        .setState(_services.contacts->searchCallDetails(shown, domainName()));
}

void AppStateNotifier::onIncomingMessage(const parlokit::IncomingSipMessage& message) {
    if (message.body.empty()) {
        return;
    }
    // Only the first entry of the body map is looked at; further entries are ignored.
    const QString& contentType = message.body.begin()->first;
    const QString& body = message.body.begin()->second;
    const bool transfer = contentType == QLatin1String("application/file-transfer");
    // A transfer needs the transfer service; anything else must be plain text and needs the chat
    // service. For example, "text/html" is dropped even when both services exist.
    if (transfer ? !_services.transfers : contentType != QLatin1String("text/plain") || !_services.chats) {
        return;
    }
    // The sender is the address's own user and host, never what its display name says.
    const auto sender = sipAddressOf(message.peerUri);
    if (!sender) {
        log().warning(QStringLiteral("a message from a sender address that cannot be read was dropped"));
        return;
    }
    const QString& peer = sender->user;
    // Chats and transfers come only from domain users; a known login at another host is not that colleague.
    const auto contact = _services.contacts->userContactByName(peer);
    // The name is compared again exactly, so a looser match from the directory is not accepted.
    // The host is compared without case: PBX.LOCAL matches the domain pbx.local, while a contact
    // with an empty domain is refused whatever the host.
    if (!contact || contact->name != peer || contact->domainName.isEmpty() ||
        sender->host.compare(contact->domainName, Qt::CaseInsensitive) != 0) {
        return;
    }
    if (transfer) {
        _services.transfers->incomingTransferMessage(peer, body);
        return;
    }
    // One reading of the clock supplies both createdAt and time, so the two cannot disagree. The
    // chat is keyed by the contact's decimal id, not by the login.
    const QDateTime now = QDateTime::currentDateTime();
    _services.chats->newChatMessage(QString::number(contact->id),
                                    ReceivedChatMessage{contact->displayName, QString::number(contact->id),
                                                        now.toMSecsSinceEpoch(), randomString(), body, now});
}

// ---- first frame

QCoro::Task<void> AppStateNotifier::initApp() {
    if (state().appInitCompleted) {
        co_return;
    }
    // The notifier can be destroyed while this coroutine is suspended. The copies of the flag and
    // the services live in the coroutine's frame, so the remaining steps can check the one and use
    // the other without reading members.
    const auto alive = _alive;
    const AppStateServices services = _services;
    std::exception_ptr failure;
    try {
        if (services.showLoading) {
            services.showLoading(services.texts->loading());
        }
        if (services.initNotificationCenter) {
            co_await services.initNotificationCenter();
        }
        if (*alive && services.initSystemTray) {
            services.initSystemTray();
        }
    } catch (...) {
        // The exception is kept rather than passed on at once, because the overlay must still be
        // dismissed and the start-up marked done. A failing step skips the later steps of the try
        // block, and a further call does not repeat them.
        failure = std::current_exception();
    }
    if (*alive) {
        change([](AppState& s) { s.appInitCompleted = true; });
    }
    // This uses the local copy of the services, so the overlay goes away even if the notifier
    // ended during the wait.
    if (services.dismissLoading) {
        services.dismissLoading();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// ---- calls

void AppStateNotifier::failedCall(ScreenContext* context, const QString& why) {
    // The reason goes to the log only; the user sees a general alert, and only when a screen
    // context was given.
    log().error(QStringLiteral("placeCall failed: ") + why);
    if (context) {
        context->simpleAlert(AlertType::error, context->localizations().errorMakingCall(), QString());
    }
}

QString AppStateNotifier::placeCall(const CallDetails& details, ScreenContext* context, bool video) {
    // The user's own numbers are the login and, once settings are loaded and present, the pin. The
    // comparison is by exact text, so another spelling of the same number is not caught here.
    QStringList ownNumbers{_ref.read(userProvider).userName};
    const auto settings = _ref.read(userSettingsProvider);
    if (settings.hasData() && *settings.valueOrNull()) {
        ownNumbers << (**settings.valueOrNull()).pin;
    }
    if (ownNumbers.contains(details.number.number)) {
        if (context) {
            const auto& texts = context->localizations();
            context->simpleAlert(AlertType::error, texts.errorMakingCall(),
                                 texts.itIsImpossibleToMakeACallOnOneself());
        }
        return QStringLiteral("-1");
    }
    const std::optional<QString> target = callTargetUri(details.number.number, domainName());
    if (!target) {
        failedCall(context, QStringLiteral("the target holds a control character or a space"));
        return QStringLiteral("-1");
    }
    const parlokit::MediaList media = parlokit::MediaListEntries::standard(video);
    QString callId;
    QStringList activeBefore;
    std::optional<QString> failure;
    try {
        // The active calls are read before placing, since afterwards the list could already hold
        // the new call and make a first call look like a second one.
        activeBefore = _ref.read(parlokit::appCallStateProvider).activeCalls;
        callId = parlokit::CallController::placeCallWithMedia(parlokit::fixedAccountId(), *target, media);
    } catch (...) {
        failure = platform::exceptionText(std::current_exception());
    }
    if (failure || callId.isEmpty()) {
        // No call to keep details for: storing them under "" would mix up later calls, and a call
        // that never started is no recent call.
        failedCall(context, failure.value_or(QStringLiteral("the engine gave no call id")));
        return QStringLiteral("-1");
    }
    try {
        auto& call = _ref.notifier(parlokit::callControllerProvider, callId);
        // A call placed beside an active one joins the conference, and this wins over video: with
        // one active call and video requested, only addToConference is set. With no active call,
        // video leads to turnOnVideo, and a plain call gets no pending operation.
        if (!activeBefore.isEmpty()) {
            call.setEstablishedOperation(parlokit::CallEstablishedOperation::addToConference);
        } else if (video) {
            call.setEstablishedOperation(parlokit::CallEstablishedOperation::turnOnVideo);
        }
    } catch (...) {
        // The call already exists at this point, so a failure here is only logged and the caller
        // still gets the call id.
        platform::logFailure(log(), QStringLiteral("pending operation of call ") + callId,
                             std::current_exception());
    }
    _ref.notifier(callDetailsProvider, callId).setState(details);
    auto& last = _ref.notifier(lastCallDetailsProvider);
    LastCallDetails placed = last.state();
    placed.emplace_back(QDateTime::currentDateTime(), details);
    last.setState(std::move(placed));
    return callId;
}

// ---- sign-out and campaigns

QCoro::Task<void> AppStateNotifier::logout() {
    // The flag is copied before the first suspension because the notifier may be gone after the
    // wait for the buddies. The session windows close before the session is cleared, as their
    // clean-up still needs it.
    const auto alive = _alive;
    platform::Ref& ref = _ref;
    ref.notifier(detailsProvider).setState(QPointer<QObject>());
    ref.notifier(isDetailsPanelHidden).setState(true);
    closeSessionWindows();
    ref.notifier(authorizationDataProvider).setState(nullptr);
    ref.invalidate(menuKeyProvider);
    (void)ref.read(menuKeyProvider);
    // A campaign is the session's work: the next user of the window starts without it.
    if (const auto campaign = state().currentCampaign) {
        change([](AppState& s) { s.currentCampaign.reset(); });
        if (_services.endCampaign) {
            _services.endCampaign(*campaign);
        }
    }
    if (state().parloLoadStatus != ParloLoadStatus::active) {
        co_return; // no engine: nothing subscribed, no account to deactivate
    }
    // The session's calls, a campaign client's among them, end with it.
    const QStringList calls = ref.read(parlokit::appCallStateProvider).activeCalls;
    // The loop runs over a copy of the list, so calls leaving the state during hang-up do not
    // disturb it. Each hang-up is guarded separately, so one failure does not leave the others
    // running.
    for (const QString& call : calls) {
        platform::guarded(log(), QStringLiteral("hang-up at sign-out"),
                          [&] { (void)parlokit::CallController::hangUp(parlokit::fixedAccountId(), call); });
    }
    // The buddies are cleared while the account is still active; it is deactivated only once that
    // has finished.
    co_await ref.notifier(parlokit::appPresenceStateProvider).clearAllBuddies();
    if (!*alive) {
        co_return;
    }
    parlokit::ConfigurationController::setAccountActive(parlokit::fixedAccountId(), false);
}

// Each service is guarded on its own, so a failure in closing the transfer windows neither keeps
// the chat windows open nor stops the sign-out.
void AppStateNotifier::closeSessionWindows() {
    if (_services.transfers) {
        platform::guarded(log(), QStringLiteral("closing the transfer windows"),
                          [&] { _services.transfers->closeWindows(); });
    }
    if (_services.chats) {
        platform::guarded(log(), QStringLiteral("closing the chat windows"),
                          [&] { _services.chats->closeWindows(); });
    }
}

// A second campaign is ignored while one is current. The state is set before initCampaign runs, so
// the callback already sees its campaign as the current one.
void AppStateNotifier::startNewCampaign(const Campaign& campaign) {
    if (state().currentCampaign) {
        return;
    }
    change([&](AppState& s) { s.currentCampaign = campaign; });
    if (_services.initCampaign) {
        _services.initCampaign(campaign);
    }
}

void AppStateNotifier::finishCampaign(const Campaign& campaign) {
    // An empty optional differs from every campaign, so this also returns when none is running.
    // Unlike logout, this path does not call endCampaign.
    if (state().currentCampaign != campaign) {
        return;
    }
    change([](AppState& s) { s.currentCampaign.reset(); });
}

// ---- presence

void AppStateNotifier::updatePresence(const std::optional<AppPresence>& presence) {
    if (!_ref.read(settingsProvider)->presence()) {
        return;
    }
    const QByteArray line = "dbgr pres updatePresence to " +
                            (presence ? presence->statusText.toUtf8() : QByteArray("null")) + "\n";
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
    // Null leaves the current presence as it is. A repeated text restarts neither the counter nor
    // the away timer and publishes nothing: "Online" after "Online" stops here, whereas "Online"
    // after a local switch to "busy" goes on.
    if (!presence || (state().appPresence && state().appPresence->statusText == presence->statusText)) {
        return;
    }
    refreshCurrentStateCounter();
    if (presence->statusText == online) {
        refreshTimerForAwayStatus();
    }
    // The local state changes before publishing, and a failed publish is only logged, so the
    // screens show the chosen status even if the engine did not take it.
    change([&](AppState& s) { s.appPresence = presence; });
    platform::guarded(log(), QStringLiteral("presence publish"), [&] {
        parlokit::PresenceController::publish(parlokit::fixedAccountId(), true, presence->statusText);
    });
}

// Becoming ready also asks for the "Online" presence, which updatePresence ignores if presence is
// switched off in the settings. Becoming unready leaves the presence untouched.
void AppStateNotifier::readyToRecieveCalls(bool ready) {
    change([ready](AppState& s) { s.readyForCalls = ready; });
    if (ready) {
        updatePresence(preloadedStatuses()[0]);
    }
}

void AppStateNotifier::refreshTimerForAwayStatus() {
    const int seconds = _ref.read(settingsProvider)->awaySecs();
    // A setting of 300 gives five minutes, while 0 becomes 86400 seconds, one day, instead of a
    // timer that fires at once. The old timer is cancelled first, so each call starts the full
    // delay again.
    const std::chrono::seconds delay(seconds == 0 ? 86400 : seconds);
    _awayTimer.cancel();
    _awayTimer = _ref.timers().oneShot(delay, [this] { onAwayTimer(); });
}

void AppStateNotifier::onAwayTimer() {
    const auto& presence = state().appPresence;
    // The timer is not cancelled when the user picks another status, so the conditions are checked
    // again on expiry. Only a user still online and without do-not-disturb becomes "busy".
    if (!presence || presence->statusText != online || _ref.read(doNotDisturbProvider)) {
        return;
    }
    // Local only: the engine keeps the published presence.
    change([](AppState& s) { s.appPresence = preloadedStatuses()[2]; });
    refreshCurrentStateCounter();
}

// Counts the seconds spent in the current status. The old periodic timer is cancelled before the
// new one starts, as two running together would count double; after three ticks the value is 3.
void AppStateNotifier::refreshCurrentStateCounter() {
    _stateSecondsTimer.cancel();
    change([](AppState& s) { s.currentStateSecond = 0; });
    _stateSecondsTimer =
        _ref.timers().periodic(1s, [this] { change([](AppState& s) { ++s.currentStateSecond; }); });
}

// The flag falls one second after the first call of a series: a second call 0.6 seconds later
// still sees it cleared at 1.0, not at 1.6.
void AppStateNotifier::createCheckLock() {
    change([](AppState& s) { s.stateCheckLock = true; });
    if (_checkLockTimer.isActive()) {
        return; // the running lock is not extended
    }
    _checkLockTimer =
        _ref.timers().oneShot(1s, [this] { change([](AppState& s) { s.stateCheckLock = false; }); });
}

platform::Override awayTimerHookOverride() {
    return awayTimerHookProvider.overrideWith([](platform::Ref& ref) {
        // The controller is looked up when the hook is called, not when the hook is built, so
        // building the hook does not itself create the controller.
        return AwayTimerHook{
            [&ref] { ref.notifier(appStateControllerProvider).refreshTimerForAwayStatus(); }};
    });
}

} // namespace talvano
