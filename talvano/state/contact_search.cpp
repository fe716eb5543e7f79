/*
 * Searches contact groups for the typed text off the UI thread and shows the newest answer. A
 * ContactSearchNotifier listens to searchQueryProvider; each non-empty text makes start read the
 * groups through its source, hand a copy to a pool thread running searchContactGroups, and have
 * the list posted back to publish. A generation number ties a result to its text, and a shared
 * mailbox tells a late result whether the notifier still exists. The search providers at the end
 * differ in the source they pass.
 */
#include "talvano/state/contact_search.h"

#include "talvano/state/contact_providers.h"
#include "talvano/state/domain_providers.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>

namespace talvano {

namespace {

// Must stay in lower case, since customComparator looks for it in lower-cased names.
const QString priorityText = QStringLiteral("ддс");

// Expects q already lower-cased and takes it literally: a pin of 1042 is found by "04", but a
// number stored as 5551234 is not found by "555-12".
bool contactMatches(const Contact& contact, const QString& q) {
    if (contact.displayName.toLower().contains(q)) {
        return true;
    }
    if (contact.email && contact.email->toLower().contains(q)) {
        return true;
    }
    if (contact.name && contact.name->toLower().contains(q)) {
        return true;
    }
    if (contact.pin && QString::number(*contact.pin).contains(q)) {
        return true;
    }
    return std::any_of(contact.numbers.cbegin(), contact.numbers.cend(),
                       [&q](const pbxrest::AddressNumber& n) { return n.number.toLower().contains(q); });
}

// The sort is stable, so items that compare equal keep their incoming order: Anna, ДДС 1, Boris
// becomes ДДС 1, Anna, Boris.
template <class T> void orderByPriority(QList<T>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const T& a, const T& b) { return customComparator(a, b) < 0; });
}

ContactGroup syntheticGroup(platform::Ref& ref, ContactType type, const QString& name,
                            QList<Contact> contacts) {
    ContactGroup group;
    group.id = -1;
    group.displayName = name;
    group.childNum = 0;
    group.contactType = type;
    group.contacts = std::move(contacts);
    group.domainName = ref.read(domainProvider).domainName;
    return group;
}

} // namespace

template <class T> int customComparator(const T& a, const T& b) {
    const bool ra = a.displayName.toLower().contains(priorityText);
    const bool rb = b.displayName.toLower().contains(priorityText);
    if (ra && !rb) {
        return -1;
    }
    if (rb && !ra) {
        return 1;
    }
    return 0;
}
// The template's body is visible only here, so a further type needs an instantiation here and an
// extern declaration in the header.
template int customComparator<Contact>(const Contact&, const Contact&);
template int customComparator<ContactGroup>(const ContactGroup&, const ContactGroup&);

QList<ContactGroup> searchContactGroups(const ContactQuery& query) {
    const QString q = query.query.toLower();
    QList<ContactGroup> out;
    if (q.isEmpty()) {
        return out;
    }
    for (const auto& group : query.groups) {
        QList<Contact> matching;
        for (const auto& contact : group.contacts) {
            if (contactMatches(contact, q)) {
                matching.append(contact);
            }
        }
        // The group's own name or pin counts only when none of its contacts match: "sales" cuts a
        // group Sales holding Sales Desk and Bob down to Sales Desk, but with Bob alone the group
        // comes back whole, in its own order.
        if (matching.isEmpty()) {
            const bool groupMatches = group.displayName.toLower().contains(q) ||
                                      (group.groupPin && QString::number(*group.groupPin).contains(q));
            if (groupMatches) {
                out.append(group);
            }
            continue;
        }
        ContactGroup cut = group;
        orderByPriority(matching);
        cut.contacts = std::move(matching);
        out.append(std::move(cut));
    }
    orderByPriority(out);
    return out;
}

const platform::StateProvider<QString> searchQueryProvider{"searchQueryProvider",
                                                           [](platform::Ref&) { return QString(); }};

const platform::StateProvider<bool> contactGroupsExpanded{"contactGroupsExpanded",
                                                          [](platform::Ref&) { return false; }};

ContactSearchNotifier::ContactSearchNotifier(platform::Ref& ref, Source source)
    : StateNotifier(ContactSearchValue::data({})), _ref(ref), _source(std::move(source)),
      _mailbox(std::make_shared<Mailbox>(Mailbox{this})) {
    // Fires at once with the current text, so a notifier created in mid-search starts searching
    // from its constructor; start uses _mailbox, which therefore has to be set in the initialiser
    // list.
    ref.listen(searchQueryProvider, [this](const QString& query) { start(query); },
               {.fireImmediately = true});
}

ContactSearchNotifier::~ContactSearchNotifier() {
    _mailbox->owner = nullptr;
}

void ContactSearchNotifier::start(const QString& query) {
    // Counted before the empty check, so clearing the text also outdates a running search: "an" is
    // 1, the empty text 2, and the result for 1 is dropped.
    const std::uint64_t generation = ++_generation;
    if (query.isEmpty()) {
        _hasResult = false;
        setState(ContactSearchValue::data({}));
        return;
    }
    // The source reads providers, so it runs here and not in the worker, which sees only this
    // copy.
    ContactQuery request{_source(_ref), query};
    // The last result stays while a later text is searched; the empty text's list is no result.
    setState(_hasResult ? state().toLoading() : ContactSearchValue::loading());
    std::weak_ptr<Mailbox> mailbox = _mailbox;
    QThreadPool::globalInstance()->start([request = std::move(request), mailbox, generation] {
        QList<ContactGroup> result = searchContactGroups(request);
        // Posted to the application object, which outlives every holder; the holder itself is
        // looked up on the UI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [mailbox, generation, result = std::move(result)]() mutable {
                // The destructor and this delivery both run on the UI thread, so owner cannot be
                // cleared between the test and the call.
                if (const auto alive = mailbox.lock(); alive && alive->owner) {
                    alive->owner->publish(generation, std::move(result));
                }
            },
            Qt::QueuedConnection);
    });
}

void ContactSearchNotifier::publish(std::uint64_t generation, QList<ContactGroup> result) {
    if (generation != _generation) {
        return; // a newer text is being searched
    }
    // An empty list counts as a result too, so the next text keeps it while loading.
    _hasResult = true;
    setState(ContactSearchValue::data(std::move(result)));
}

const platform::NotifierProviderFamily<ContactSearchNotifier, ContactType> contactGroupsSearchProvider{
    "contactGroupsSearchProvider",
    [](platform::Ref& ref, const ContactType& type) {
        return std::make_unique<ContactSearchNotifier>(ref, [type](platform::Ref& r) {
            QList<ContactGroup> groups;
            for (const auto& group : r.read(persistentContactGroupsCacheProvider)) {
                if (group.contactType == type) {
                    groups.append(group);
                }
            }
            return groups;
        });
    },
    platform::Lifetime::autoDispose};

// The group's name is searched as well, so "fav" with no matching favourite returns the whole
// group.
const platform::NotifierProvider<ContactSearchNotifier> favContactsSearchProvider{
    "favContactsSearchProvider",
    [](platform::Ref& ref) {
        return std::make_unique<ContactSearchNotifier>(ref, [](platform::Ref& r) {
            return QList<ContactGroup>{
                syntheticGroup(r, ContactType::fav, QStringLiteral("Fav Contacts"), r.read(allFavsProvider))};
        });
    },
    platform::Lifetime::autoDispose};

const platform::NotifierProvider<ContactSearchNotifier> onlineContactsSearchProvider{
    "onlineContactsSearchProvider",
    [](platform::Ref& ref) {
        return std::make_unique<ContactSearchNotifier>(ref, [](platform::Ref& r) {
            return QList<ContactGroup>{syntheticGroup(
                r, ContactType::online, QStringLiteral("Online Contacts"), r.read(onlineContactsProvider))};
        });
    },
    platform::Lifetime::autoDispose};

} // namespace talvano
