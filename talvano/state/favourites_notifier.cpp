/*
 * Keeps one user's favourite contact ids of one type and mirrors them in the settings box. The
 * constructor fills the state from the box; addContact and removeContact change the state first
 * and then call syncState, which writes out whatever the state holds.
 */
#include "talvano/state/favourites_notifier.h"

#include "talvano/state/settings_providers.h"
#include "talvano/state/user_provider.h"

#include <cstdio>
#include <stdexcept>

namespace talvano {

namespace {

// A missing key gives an empty list and repeats are dropped, so 5, 7, 5 loads as 5, 7; a value of
// another kind throws, which also makes the constructor fail.
QList<std::int64_t> storedIds(const platform::Box& settings, const QString& key) {
    QList<std::int64_t> out;
    if (!settings.containsKey(key)) {
        return out;
    }
    const platform::StoreValue value = settings.get(key);
    if (value.kind() != platform::StoreValue::Kind::list) {
        throw std::runtime_error("the favourites under " + key.toStdString() + " are not a list");
    }
    for (const auto& item : value.toList()) {
        if (item.kind() != platform::StoreValue::Kind::integer) {
            throw std::runtime_error("the favourites under " + key.toStdString() + " hold a non-integer");
        }
        if (!out.contains(item.toInteger())) {
            out.append(item.toInteger());
        }
    }
    return out;
}

} // namespace

// The key locates lists already saved, so changing how it is put together would leave them unread.
QString FavouritesNotifier::keyFor(const AppUser& user, ContactType type) {
    return user.userName + contactTypeText(type) + QStringLiteral("favs");
}

// The key is built from _user because the parameter has been moved from by then; _user must
// therefore be declared before _key.
FavouritesNotifier::FavouritesNotifier(ContactType type, AppUser user, platform::Box& settings)
    : StateNotifier(QList<std::int64_t>{}), _type(type), _user(std::move(user)), _settings(settings),
      _key(keyFor(_user, type)) {
    setState(storedIds(_settings, _key));
    const QByteArray line = "favourites of " + contactTypeText(type).toUtf8() + ": " +
                            QByteArray::number(static_cast<qlonglong>(state().size())) + "\n";
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
}

QList<std::int64_t> FavouritesNotifier::getCurrent() const {
    return storedIds(_settings, _key);
}

void FavouritesNotifier::addContact(const Contact& contact) {
    if (state().contains(contact.id)) {
        return;
    }
    QList<std::int64_t> next = state();
    next.append(contact.id);
    setState(std::move(next));
    syncState();
}

// An id that is not in the list still leads to a setState and a write.
void FavouritesNotifier::removeContact(const Contact& contact) {
    QList<std::int64_t> next = state();
    next.removeAll(contact.id);
    setState(std::move(next));
    syncState();
}

void FavouritesNotifier::syncState() {
    platform::StoreValue::List ids;
    for (const std::int64_t id : state()) {
        ids.emplace_back(static_cast<long long>(id));
    }
    _settings.put(_key, platform::StoreValue(std::move(ids)));
}

const platform::NotifierProviderFamily<FavouritesNotifier, ContactType> favouritesProvider{
    "favouritesProvider", [](platform::Ref& ref, const ContactType& type) {
        // Watched, so a change of user builds a new notifier with that user's key.
        AppUser user = ref.watch(userProvider);
        return std::make_unique<FavouritesNotifier>(type, std::move(user), ref.read(settingsProvider)->box());
    }};

} // namespace talvano
