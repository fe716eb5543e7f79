/*
 * Keeps the saved sign-ins in two boxes: authData holds the records under integer keys, and
 * settings holds the key of the last one used. A record read from the box gets its key filled in
 * on a copy, and recordSignIn clears the key again before it writes. The list helpers work on what
 * all returns, and since they keep the order they are given, sorting comes before picking domains
 * or users.
 */
#include "talvano/state/saved_sign_ins.h"

#include "platform/store/binary_writer.h"
#include "platform/store/store_error.h"

#include <algorithm>

namespace talvano::saved_sign_ins {

std::vector<SavedAuthData> all(const platform::Box& authData) {
    std::vector<SavedAuthData> records;
    for (const auto& [key, value] : authData.entries()) {
        const SavedAuthData* record = value.as<SavedAuthData>();
        // Entries of another type or with a text key are passed over, so one odd entry does not
        // spoil the list.
        if (record == nullptr || !key.isInteger()) {
            continue;
        }
        SavedAuthData copy = *record;
        copy.key = key.integer();
        records.push_back(std::move(copy));
    }
    return records;
}

std::optional<SavedAuthData> lastCredentials(const platform::Box& settings, const platform::Box& authData) {
    const platform::StoreValue value = settings.get(lastCredentialsKey);
    // Also the way out after a sign-in that was not to be remembered, which leaves no integer
    // here.
    if (value.kind() != platform::StoreValue::Kind::integer) {
        return std::nullopt;
    }
    const std::int64_t key = value.toInteger();
    // The range is checked before a StoreKey is built from the number; a stored -1 gives no
    // credentials.
    if (key < 0 || key > platform::StoreKey::maxIntegerKey) {
        return std::nullopt;
    }
    const SavedAuthData* record =
        authData.get(platform::StoreKey(static_cast<long long>(key))).as<SavedAuthData>();
    // The settings can still name a key whose record is gone from the box.
    if (record == nullptr) {
        return std::nullopt;
    }
    SavedAuthData copy = *record;
    copy.key = key;
    return copy;
}

std::vector<SavedAuthData> sorted(std::vector<SavedAuthData> records,
                                  const std::optional<SavedAuthData>& last) {
    // The most used come first, and the stable sort leaves records with equal counts in their
    // earlier order.
    std::stable_sort(records.begin(), records.end(),
                     [](const SavedAuthData& a, const SavedAuthData& b) { return a.used > b.used; });
    if (last) {
        // The last sign-in leads whatever its count, and is removed first so that it is not listed
        // twice. With counts 5, 3 and 1 and the last one being 1, the order becomes 1, 5, 3.
        std::erase_if(records, [&](const SavedAuthData& r) { return r.key == last->key; });
        records.insert(records.begin(), *last);
    }
    return records;
}

std::vector<SavedAuthData> domainEntries(const std::vector<SavedAuthData>& records) {
    std::vector<SavedAuthData> entries;
    for (const auto& record : records) {
        // The first record of a domain stands for it: domains a, b, a give two entries, and the
        // later a is dropped. On a sorted list that is the last or most used sign-in.
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const SavedAuthData& e) { return e.domain == record.domain; });
        if (!seen) {
            entries.push_back(record);
        }
    }
    return entries;
}

std::vector<SavedAuthData> usersInDomain(const std::vector<SavedAuthData>& records, const QString& domain) {
    std::vector<SavedAuthData> users;
    std::copy_if(records.begin(), records.end(), std::back_inserter(users),
                 [&](const SavedAuthData& r) { return r.domain == domain; });
    return users;
}

QStringList textList(const platform::Box& box, const QString& key) {
    const platform::StoreValue value = box.get(key);
    QStringList texts;
    if (value.kind() != platform::StoreValue::Kind::list) {
        return texts;
    }
    for (const auto& entry : value.toList()) {
        // Items that are not text are left out, and a missing or different value gives an empty
        // list.
        if (entry.kind() == platform::StoreValue::Kind::text) {
            texts << entry.toText();
        }
    }
    return texts;
}

QStringList proxies(const platform::Box& settings) {
    return textList(settings, proxiesKey);
}

SavedAuthData recordSignIn(platform::Box& authData, platform::Box& settings, const QString& username,
                           const QString& domain, const QString& password, const QString& proxy,
                           bool remember) {
    std::optional<SavedAuthData> found;
    for (auto& record : all(authData)) {
        // User name and domain identify a record. A new password or proxy therefore updates the
        // existing record instead of adding a second one.
        if (record.username == username && record.domain == domain) {
            found = std::move(record);
            break;
        }
    }
    SavedAuthData record;
    if (found) {
        record = *found;
        // The count stops at the largest number the store keeps exactly: a user who got
        // there can still sign in.
        record.used = record.used < platform::BinaryWriter::maxExactInteger
                          ? record.used + 1
                          : platform::BinaryWriter::maxExactInteger;
    } else {
        record.username = username;
        record.domain = domain;
    }
    record.proxy = proxy;
    // Without remember, a password saved earlier is overwritten as well.
    record.password = remember ? password : QString();

    SavedAuthData stored = record;
    // Only the stored copy loses its key; record keeps it, and that decides between replacing the
    // entry and adding a new one.
    stored.key.reset();
    // The record first: a refused write leaves "last_credentials" as it was.
    if (record.key) {
        if (!authData.put(platform::StoreKey(static_cast<long long>(*record.key)),
                          platform::StoreValue::record(stored))) {
            throw platform::StoreError(QStringLiteral("the saved sign-in cannot be stored"));
        }
    } else {
        const auto key = authData.add(platform::StoreValue::record(stored));
        if (!key) {
            throw platform::StoreError(QStringLiteral("the saved sign-in cannot be added"));
        }
        record.key = *key;
    }
    // Without remember the entry is emptied, so lastCredentials finds nothing, although the record
    // itself stays in the list.
    const bool settingsWritten =
        remember ? settings.put(lastCredentialsKey, platform::StoreValue(static_cast<long long>(*record.key)))
                 : settings.put(lastCredentialsKey, platform::StoreValue());
    // At this point the record is already written; only the note of who signed in last has failed.
    if (!settingsWritten) {
        throw platform::StoreError(QStringLiteral("the last credentials cannot be written"));
    }
    // The key is set on both paths, so the caller can find the record again.
    return record;
}

} // namespace talvano::saved_sign_ins
