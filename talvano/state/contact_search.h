#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/contact_group.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace talvano {

// What the background search gets: value copies of the groups and the text as typed.
struct ContactQuery {
    QList<ContactGroup> groups;
    QString query;
};

// The groups with a match, each cut down to its matching contacts (all of them when only the
// group's name or extension matched). Pure; runs on a worker.
QList<ContactGroup> searchContactGroups(const ContactQuery& query);

// -1 when only a's lower-cased display name holds "ддс", 1 when only b's does, else 0.
template <class T> int customComparator(const T& a, const T& b);
extern template int customComparator<Contact>(const Contact&, const Contact&);
extern template int customComparator<ContactGroup>(const ContactGroup&, const ContactGroup&);

// The main window's one search text.
extern const platform::StateProvider<QString> searchQueryProvider;
// The contact page's expand-all toggle.
extern const platform::StateProvider<bool> contactGroupsExpanded;

using ContactSearchValue = platform::AsyncValue<QList<ContactGroup>>;

// The search of one set of groups: an empty list while the search text is empty; else loading
// (with the last search's result, none after the empty text) until the worker's result for the newest text
// arrives. Each search carries a generation number: a result of an older text is dropped, and one that
// arrives after the holder is gone goes nowhere. UI thread only.
class ContactSearchNotifier : public platform::StateNotifier<ContactSearchValue> {
public:
    // The groups to search, read once per search text.
    using Source = std::function<QList<ContactGroup>(platform::Ref&)>;
    ContactSearchNotifier(platform::Ref& ref, Source source);
    ~ContactSearchNotifier() override;

    std::uint64_t generation() const { return _generation; }

    // The hand-off to the worker and the publishing of its result, apart for measurement.
    void start(const QString& query);
    void publish(std::uint64_t generation, QList<ContactGroup> result);

private:
    struct Mailbox {
        ContactSearchNotifier* owner;
    };

    platform::Ref& _ref;
    Source _source;
    std::uint64_t _generation = 0;
    // The state holds the result of a search (not the empty text's list).
    bool _hasResult = false;
    std::shared_ptr<Mailbox> _mailbox;
};

// Per book: the cached groups of that type. Dropped when nobody watches.
extern const platform::NotifierProviderFamily<ContactSearchNotifier, ContactType> contactGroupsSearchProvider;
// One synthetic group "Fav Contacts" (fav) / "Online Contacts" (online) of the favourites /
// the online users, or nothing.
extern const platform::NotifierProvider<ContactSearchNotifier> favContactsSearchProvider;
extern const platform::NotifierProvider<ContactSearchNotifier> onlineContactsSearchProvider;

} // namespace talvano
