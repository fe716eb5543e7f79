#include "talvano/state/buddy_storage_notifier.h"

#include "parlokit/bindings/presence_controller.h"
#include "parlokit/models/fixed_account.h"
#include "platform/async/spawn.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/domain_providers.h"

namespace talvano {

QString BuddyStorageNotifier::getFullUsernameForContact(const Contact& contact) const {
    return contact.name.value_or(QString()) + QStringLiteral("@") + _ref.read(domainProvider).domainName;
}

bool BuddyStorageNotifier::checkIfContactSubscribed(const Contact& contact) const {
    return state().count(getFullUsernameForContact(contact)) != 0;
}

void BuddyStorageNotifier::buddyAction(const QString& uri, bool subscribe) {
    platform::guarded(_ref.logger(), QStringLiteral("buddy subscription"), [&] {
        parlokit::PresenceController::subscribeBuddy(parlokit::fixedAccountId(), uri, subscribe);
    });
    std::set<QString> next = state();
    if (subscribe) {
        next.insert(uri);
    } else {
        next.erase(uri);
    }
    setState(std::move(next));
}

void BuddyStorageNotifier::changeContactSubState(const Contact& contact) {
    buddyAction(getFullUsernameForContact(contact), !checkIfContactSubscribed(contact));
}

const platform::NotifierProviderFamily<BuddyStorageNotifier, SipNotificationType> buddyStorageProvider{
    "buddyStorageProvider", [](platform::Ref& ref, const SipNotificationType&) {
        // Each session starts empty: the next account must neither see nor store the previous one's
        // users. Its registration subscribes its own saved users again.
        (void)ref.watch(authorizationDataProvider);
        return std::make_unique<BuddyStorageNotifier>(ref);
    }};

} // namespace talvano
