/*
 * Answers contact lookups from the caches of a container. keepCachesFilled has to run first: it
 * stores the container and sets up listeners that copy each loaded list into the persistent caches
 * the lookups read. Without a container the lookups still answer, with unknown call details, no
 * contact or the unknown contact's JSON.
 */
#include "talvano/state/provider_contact_directory.h"

#include "talvano/state/contact_providers.h"
#include "talvano/state/search_call_details.h"

namespace talvano {

void ProviderContactDirectory::keepCachesFilled(platform::Ref& ref) {
    _ref = &ref;
    // The callback captures this object, so the directory has to be there when the container is
    // disposed of.
    ref.onDispose([this] { _ref = nullptr; });
    // Only a complete list replaces a cache: while a reload runs the previous one stays.
    ref.listen(allContactsProvider,
               [&ref](const platform::AsyncValue<QList<Contact>>& value) {
                   // A loaded list that is empty also has data, so it does empty the cache.
                   if (value.hasData()) {
                       ref.notifier(persistentContactsCacheProvider).setState(*value.valueOrNull());
                   }
               },
               {.fireImmediately = true});
    // The groups follow the same rule; firing immediately takes over a list that was loaded before
    // this call.
    ref.listen(allContactGroupsProvider,
               [&ref](const platform::AsyncValue<QList<ContactGroup>>& value) {
                   if (value.hasData()) {
                       ref.notifier(persistentContactGroupsCacheProvider).setState(*value.valueOrNull());
                   }
               },
               {.fireImmediately = true});
}

CallDetails ProviderContactDirectory::searchCallDetails(const QString& text,
                                                        const QString& domainName) const {
    if (!_ref) {
        return CallDetails::unknown(text, domainName);
    }
    // The namespace is needed: the member function of the same name would otherwise hide the free
    // one.
    return talvano::searchCallDetails(text, _ref->read(persistentContactsCacheProvider), domainName,
                                      &_ref->logger());
}

std::optional<Contact> ProviderContactDirectory::userContactByName(const QString& login) const {
    if (!_ref) {
        return std::nullopt;
    }
    const auto users = _ref->read(userContactsByNameProvider);
    const auto found = users.find(login);
    if (found == users.end()) {
        return std::nullopt;
    }
    return found->second;
}

platform::Json ProviderContactDirectory::contactJsonById(const QString& id) const {
    if (_ref) {
        for (const auto& contact : _ref->read(persistentContactsCacheProvider)) {
            // Ids are compared as text, so "7" finds contact 7, but "007" and "abc" find nobody.
            if (QString::number(contact.id) == id) {
                return contact.toJson();
            }
        }
    }
    return unknownContactJson();
}

platform::Json ProviderContactDirectory::contactJsonByName(const QString& login) const {
    const auto contact = userContactByName(login);
    return contact ? contact->toJson() : unknownContactJson();
}

} // namespace talvano
