#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/store/box.h"
#include "talvano/models/contact.h"
#include "talvano/state/app_user.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace talvano {

// The favourite contact ids of one book for the signed-in user, kept in insertion order and
// stored as a list of integers under userName + "ContactType.<book>" + "favs" in "settings".
// Ids are per book: the same id in another book is another contact.
class FavouritesNotifier : public platform::StateNotifier<QList<std::int64_t>> {
public:
    // Throws when the stored value is not a list of integers.
    FavouritesNotifier(ContactType type, AppUser user, platform::Box& settings);

    const QString& key() const { return _key; }
    ContactType contactType() const { return _type; }

    // The stored list, empty when there is none.
    QList<std::int64_t> getCurrent() const;
    void addContact(const Contact& contact);
    void removeContact(const Contact& contact);
    void syncState();

    static QString keyFor(const AppUser& user, ContactType type);

private:
    ContactType _type;
    AppUser _user;
    platform::Box& _settings;
    QString _key;
};

// One notifier per book; a new one for each signed-in user.
extern const platform::NotifierProviderFamily<FavouritesNotifier, ContactType> favouritesProvider;

} // namespace talvano
