#pragma once

#include "parlokit/bindings/presence_notifier.h"
#include "parlokit/models/app_presence_state.h"

#include "platform/state/broadcast.h"
#include "platform/state/ref.h"
#include "platform/state/state_notifier.h"

#include <QCoroTask>
#include <QString>

namespace parlokit {

// The engine's presence listener and the buddies subscribed here.
class PresenceRefNotifier : public platform::StateNotifier<AppPresenceState>, public PresenceNotifier {
public:
    // Needs the engine client (LateInitializationError before it exists).
    explicit PresenceRefNotifier(platform::Ref& ref);

    platform::Broadcast<QString>& serverErrorStream() { return _serverErrorStream; }
    // Subscribes a buddy not subscribed here, else unsubscribes it.
    void removeOrDeleteFromSubList(const QString& uri);
    // Unsubscribes every buddy subscribed here (sign-out awaits it).
    QCoro::Task<void> clearAllBuddies();
    // Forgets the buddy's subscription without telling the engine.
    void buddyRemove(const QString& uri);

    void serverError(const QString& accountId, const QString& error, const QString& message) override;
    void newBuddyNotification(const QString& accountId, const QString& buddyUri, int status,
                              const QString& note) override;
    void subscriptionStateChanged(const QString& accountId, const QString& buddyUri, int state) override;

private:
    platform::Ref& _ref;
    platform::Broadcast<QString> _serverErrorStream;
};

} // namespace parlokit
