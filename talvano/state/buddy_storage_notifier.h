#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/contact.h"
#include "talvano/state/sip_notification_type.h"

#include <QString>

#include <set>

PLATFORM_STATE_EXTERN(std::set<QString>);

namespace talvano {

// The users subscribed for one kind of SIP notification, each as login "@" domain.
class BuddyStorageNotifier : public platform::StateNotifier<std::set<QString>> {
public:
    explicit BuddyStorageNotifier(platform::Ref& ref) : StateNotifier(std::set<QString>{}), _ref(ref) {}

    // The contact's login "@" the session's domain.
    QString getFullUsernameForContact(const Contact& contact) const;
    bool checkIfContactSubscribed(const Contact& contact) const;
    // Asks the engine to (un)subscribe `uri`, then records it; the engine's answer is not examined.
    void buddyAction(const QString& uri, bool subscribe);
    void changeContactSubState(const Contact& contact);

private:
    platform::Ref& _ref;
};

extern const platform::NotifierProviderFamily<BuddyStorageNotifier, SipNotificationType> buddyStorageProvider;

} // namespace talvano
