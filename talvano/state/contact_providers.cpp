#include "talvano/state/contact_providers.h"

#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/contact_sources.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/favourites_notifier.h"
#include "talvano/state/user_provider.h"

#include "platform/async/completer.h"
#include "platform/async/on_worker.h"
#include "platform/json/json_hash.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace talvano {

namespace {

QCoro::Task<QList<ContactGroup>> buildAddressBook(QCoro::Task<std::vector<pbxrest::AddressGroup>> source,
                                                  ContactType type, QString domain) {
    const auto groups = co_await std::move(source);
    QList<ContactGroup> out;
    out.reserve(static_cast<qsizetype>(groups.size()));
    for (const auto& group : groups) {
        out.append(ContactGroup::fromAddressGroup(group, type, domain));
    }
    sortByLowerDisplayName(out);
    co_return out;
}

// Resumes from the event loop, after what runs now.
QCoro::Task<void> laterTurn() {
    platform::Completer turn;
    auto waiting = turn.future();
    turn.complete(); // its waiter resumes from the event loop, never in this call
    co_await std::move(waiting);
}

struct UsersBook {
    QList<ContactGroup> groups;
    std::vector<std::pair<Contact, pbxrest::UserState>> states;
};

// A domain's book of thousands of users takes longer than a frame to build: the groups, their
// sorted members and the reported states are made on a worker, the UI thread only stores them.
QCoro::Task<QList<ContactGroup>> buildUsersBook(platform::Ref& ref,
                                                QCoro::Task<std::vector<pbxrest::ContactUsersGroup>> source,
                                                QString domain, QString ownLogin) {
    auto groups = co_await std::move(source);
    if (ref.disposed()) {
        co_return QList<ContactGroup>{}; // a newer build reports the states
    }
    auto building = platform::onWorker<UsersBook>(
        [groups = std::move(groups), domain = std::move(domain), ownLogin = std::move(ownLogin)] {
            UsersBook book;
            const auto presence = [&book](const Contact& contact, pbxrest::UserState state) {
                book.states.emplace_back(contact, state);
            };
            book.groups.reserve(static_cast<qsizetype>(groups.size()));
            for (const auto& group : groups) {
                book.groups.append(ContactGroup::fromContactUsersGroup(group, domain, ownLogin, presence));
            }
            sortByLowerDisplayName(book.groups);
            return book;
        });
    auto book = co_await std::move(building);
    if (ref.disposed()) {
        co_return QList<ContactGroup>{};
    }
    for (const auto& [contact, state] : book.states) {
        ref.notifier(contactPresenceProvider, contact).setState(state);
    }
    // What the states changed is made again in this turn, what the book changes in the next:
    // together they held the window longer than a frame.
    auto turn = laterTurn();
    co_await std::move(turn);
    if (ref.disposed()) {
        co_return QList<ContactGroup>{};
    }
    co_return std::move(book.groups);
}

QCoro::Task<QList<ContactGroup>> notABook(ContactType type) {
    throw std::invalid_argument("no contact book of type " + contactTypeText(type).toStdString());
    co_return QList<ContactGroup>{};
}

QCoro::Task<QList<ContactGroup>> loadContactGroups(platform::Ref& ref, const ContactType& type) {
    const QString domain = ref.read(domainProvider).domainName;
    switch (type) {
    case ContactType::personal:
        ref.watch(personalContactGroupsProvider);
        return buildAddressBook(ref.future(personalContactGroupsProvider), type, domain);
    case ContactType::domain:
        ref.watch(domainContactGroupsProvider);
        return buildAddressBook(ref.future(domainContactGroupsProvider), type, domain);
    case ContactType::domainUsers:
        ref.watch(domainUserContactGroupsProvider);
        return buildUsersBook(ref, ref.future(domainUserContactGroupsProvider), domain,
                              ref.read(userProvider).userName);
    case ContactType::unknown:
    case ContactType::group:
    case ContactType::fav:
    case ContactType::online:
        break;
    }
    return notABook(type);
}

// What makes two contacts the same (Contact's equality), without copying the contacts.
struct ContactKey {
    std::int64_t id;
    ContactType type;
    bool operator==(const ContactKey&) const = default;
};

struct ContactKeyHash {
    std::size_t operator()(const ContactKey& key) const noexcept {
        return platform::hashCombine(std::hash<std::int64_t>{}(key.id), static_cast<std::size_t>(key.type));
    }
};

QList<Contact> uniqueContacts(const QList<ContactGroup>& groups) {
    qsizetype members = 0;
    for (const auto& group : groups) {
        members += group.contacts.size();
    }
    QList<Contact> out;
    out.reserve(members);
    std::unordered_set<ContactKey, ContactKeyHash> seen;
    seen.reserve(static_cast<std::size_t>(members));
    for (const auto& group : groups) {
        for (const auto& contact : group.contacts) {
            if (seen.insert(ContactKey{contact.id, contact.contactType}).second) {
                out.append(contact);
            }
        }
    }
    return out;
}

QCoro::Task<QList<Contact>> collectContacts(QCoro::Task<QList<ContactGroup>> book) {
    try {
        const auto groups = co_await std::move(book);
        co_return uniqueContacts(groups);
    } catch (...) {
        co_return QList<Contact>{}; // the book shows its error; it adds nobody
    }
}

template <class T> QCoro::Task<QList<T>> emptyContactList() {
    co_return QList<T>{};
}

QCoro::Task<QList<Contact>> joinContacts(std::vector<QCoro::Task<QList<Contact>>> books) {
    QList<Contact> out;
    for (auto& book : books) {
        out.append(co_await std::move(book));
    }
    co_return out;
}

QCoro::Task<QList<ContactGroup>> joinGroups(std::vector<QCoro::Task<QList<ContactGroup>>> books) {
    QList<ContactGroup> out;
    for (auto& book : books) {
        try {
            out.append(co_await std::move(book));
        } catch (...) {
            // A failed book contributes no groups.
        }
    }
    co_return out;
}

// The future of every contact book of the family, each watched.
template <class T>
std::vector<QCoro::Task<QList<T>>>
everyBook(platform::Ref& ref, const platform::FutureProviderFamily<QList<T>, ContactType>& family) {
    std::vector<QCoro::Task<QList<T>>> books;
    for (const ContactType type : contactBooks) {
        ref.watch(family(type));
        books.push_back(ref.future(family(type)));
    }
    return books;
}

QList<Contact> cachedOfType(platform::Ref& ref, ContactType type) {
    QList<Contact> out;
    for (const auto& contact : ref.watch(persistentContactsCacheProvider)) {
        if (contact.contactType == type) {
            out.append(contact);
        }
    }
    return out;
}

} // namespace

const platform::FutureProviderFamily<QList<ContactGroup>, ContactType> contactGroupsProvider{
    "contactGroupsProvider", loadContactGroups};

const platform::FutureProviderFamily<QList<Contact>, ContactType> contactsProvider{
    "contactsProvider", [](platform::Ref& ref, const ContactType& type) {
        ref.watch(contactGroupsProvider(type));
        return collectContacts(ref.future(contactGroupsProvider(type)));
    }};

const platform::FutureProvider<QList<Contact>> allContactsProvider{
    "allContactsProvider", [](platform::Ref& ref) {
        if (!ref.watch(authorizationDataProvider)) {
            return emptyContactList<Contact>();
        }
        return joinContacts(everyBook(ref, contactsProvider));
    }};

const platform::FutureProvider<QList<ContactGroup>> allContactGroupsProvider{
    "allContactGroupsProvider", [](platform::Ref& ref) {
        if (!ref.watch(authorizationDataProvider)) {
            return emptyContactList<ContactGroup>();
        }
        return joinGroups(everyBook(ref, contactGroupsProvider));
    }};

const platform::StateProvider<QList<Contact>> persistentContactsCacheProvider{
    "persistentContactsCacheProvider", [](platform::Ref&) { return QList<Contact>{}; }};

const platform::StateProvider<QList<ContactGroup>> persistentContactGroupsCacheProvider{
    "persistentContactGroupsCacheProvider", [](platform::Ref&) { return QList<ContactGroup>{}; }};

const platform::ProviderFamily<std::map<std::int64_t, Contact>, ContactType> contactsByIdProvider{
    "contactsByIdProvider", [](platform::Ref& ref, const ContactType& type) {
        std::map<std::int64_t, Contact> out;
        for (const auto& contact : cachedOfType(ref, type)) {
            out.insert_or_assign(contact.id, contact);
        }
        return out;
    }};

const platform::Provider<std::map<QString, Contact>> userContactsByNameProvider{
    "userContactsByNameProvider", [](platform::Ref& ref) {
        std::map<QString, Contact> out;
        for (const auto& contact : cachedOfType(ref, ContactType::domainUsers)) {
            if (contact.name && !contact.name->isEmpty()) {
                out.insert_or_assign(*contact.name, contact);
            }
        }
        return out;
    }};

const platform::ProviderFamily<ContactGroupInfo, ContactType> contactGroupInfoProvider{
    "contactGroupInfoProvider", [](platform::Ref& ref, const ContactType& type) {
        ContactGroupInfo out;
        if (type == ContactType::unknown || type == ContactType::group) {
            return out;
        }
        for (const auto& contact : cachedOfType(ref, type)) {
            out.try_emplace(contact);
        }
        for (const auto& group : ref.watch(persistentContactGroupsCacheProvider)) {
            if (group.contactType != type) {
                continue;
            }
            for (const auto& contact : group.contacts) {
                if (const auto found = out.find(contact); found != out.end()) {
                    found->second.append(group);
                }
            }
        }
        return out;
    }};

const platform::StateProviderFamily<pbxrest::UserState, Contact> contactPresenceProvider{
    "contactPresenceProvider", [](platform::Ref&, const Contact&) { return pbxrest::UserState::offline; }};

const platform::Provider<QList<Contact>> onlineContactsProvider{
    "onlineContactsProvider", [](platform::Ref& ref) {
        const auto users = ref.watch(contactsProvider(ContactType::domainUsers));
        QList<Contact> operators;
        QList<Contact> others;
        if (const auto* contacts = users.valueOrNull()) {
            for (const auto& contact : *contacts) {
                if (ref.watch(contactPresenceProvider(contact)) == pbxrest::UserState::offline) {
                    continue;
                }
                (contact.isOperator ? operators : others).append(contact);
            }
        }
        return operators + others;
    }};

const platform::Provider<QList<Contact>> allFavsProvider{
    "allFavsProvider", [](platform::Ref& ref) {
        std::map<ContactType, QList<std::int64_t>> favourites;
        for (const ContactType type : contactBooks) {
            favourites[type] = ref.watch(favouritesProvider(type));
        }
        QList<Contact> out;
        for (const auto& contact : ref.watch(persistentContactsCacheProvider)) {
            const auto found = favourites.find(contact.contactType);
            if (found != favourites.end() && found->second.contains(contact.id)) {
                out.append(contact);
            }
        }
        return out;
    }};

} // namespace talvano
