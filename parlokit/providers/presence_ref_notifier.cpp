/*
 * Keeps the list of subscribed buddies and passes the engine's presence events on to one notifier
 * per buddy. A change made here updates the list and the buddy's active flag before the engine is
 * told; an event from the engine updates them without a call back. Server errors go to a separate
 * stream.
 */
#include "parlokit/providers/presence_ref_notifier.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/binding_trace.h"
#include "parlokit/bindings/presence_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"

namespace parlokit {

namespace {

AppPresenceState initialPresenceState() {
    AppClientController::client(); // the engine must exist before its listener
    return AppPresenceState{};
}

} // namespace

PresenceRefNotifier::PresenceRefNotifier(platform::Ref& ref)
    : StateNotifier(initialPresenceState()), _ref(ref),
      _serverErrorStream(ref.logger(), QStringLiteral("presence errors")) {}

// A toggle: a listed uri is removed, an unlisted one is added. Because a uri is appended only when
// absent, the list holds no duplicates, and clearAllBuddies relies on that.
void PresenceRefNotifier::removeOrDeleteFromSubList(const QString& uri) {
    if (state().buddies.contains(uri)) {
        buddyRemove(uri);
        PresenceController::subscribeBuddy(fixedAccountId(), uri, false);
        return;
    }
    _ref.notifier(buddyStateProvider, uri).changeActiveState(true);
    QStringList buddies = state().buddies;
    buddies.append(uri);
    setState(AppPresenceState{buddies});
    PresenceController::subscribeBuddy(fixedAccountId(), uri, true);
}

QCoro::Task<void> PresenceRefNotifier::clearAllBuddies() {
    // Works on a copy, since each call below replaces the published list. Every uri in the copy is
    // still listed when its turn comes, so the toggle takes its removing branch.
    const QStringList taken = state().buddies;
    for (const QString& uri : taken)
        removeOrDeleteFromSubList(uri);
    co_return;
}

// Also used when the engine itself reports the end of a subscription, so it makes no engine call.
// An unknown uri leaves the list as it was but still marks the buddy inactive.
void PresenceRefNotifier::buddyRemove(const QString& uri) {
    QStringList buddies = state().buddies;
    buddies.removeAll(uri);
    setState(AppPresenceState{buddies});
    _ref.notifier(buddyStateProvider, uri).changeActiveState(false);
}

void PresenceRefNotifier::serverError(const QString&, const QString& error, const QString& message) {
    _serverErrorStream.add(error + QStringLiteral(": ") + message);
}

void PresenceRefNotifier::newBuddyNotification(const QString&, const QString& buddyUri, int status,
                                               const QString& note) {
    bindingTrace(QStringLiteral("PresenceRefNotifier newBuddyNotification ") + buddyUri +
                 QStringLiteral(" -> ") + note + QStringLiteral(" [status ") + QString::number(status) +
                 QStringLiteral("]"));
    // A notification for a buddy no longer active is dropped, so a late one does not alter its
    // state. The note is passed on in lower case; the status number is only traced.
    BuddyNotifier& buddy = _ref.notifier(buddyStateProvider, buddyUri);
    if (buddy.state().active)
        buddy.updateState(note.toLower());
}

void PresenceRefNotifier::subscriptionStateChanged(const QString&, const QString& buddyUri, int subState) {
    bindingTrace(QStringLiteral("PresenceRefNotifier subscriptionStateChanged ") + buddyUri +
                 QStringLiteral(" -> ") + QString::number(subState));
    // State 0 takes the buddy off the list first; the number is then stored for this and every
    // other state.
    if (subState == 0)
        buddyRemove(buddyUri);
    _ref.notifier(buddyStateProvider, buddyUri).updateSubState(subState);
}

} // namespace parlokit
