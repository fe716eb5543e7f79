#pragma once

#include "platform/store/box.h"
#include "talvano/models/saved_auth_data.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace talvano {

// The saved sign-ins of the box "auth_data" and the sign-in keys of the box "settings"
// ("last_credentials", "proxies"). Plain steps over the two boxes; UI thread only.
namespace saved_sign_ins {

inline const QString lastCredentialsKey = QStringLiteral("last_credentials");
inline const QString proxiesKey = QStringLiteral("proxies");

// Every SavedAuthData of the box in key order, each with its key; other entries are skipped.
std::vector<SavedAuthData> all(const platform::Box& authData);

// The record "last_credentials" names, when it names one that exists.
std::optional<SavedAuthData> lastCredentials(const platform::Box& settings, const platform::Box& authData);

// Most used first (equal counts keep their order); the last credentials, when given, first of all.
std::vector<SavedAuthData> sorted(std::vector<SavedAuthData> records,
                                  const std::optional<SavedAuthData>& last);

// The first record of each domain, in the given order.
std::vector<SavedAuthData> domainEntries(const std::vector<SavedAuthData>& records);

// The records whose domain is exactly `domain`, in the given order.
std::vector<SavedAuthData> usersInDomain(const std::vector<SavedAuthData>& records, const QString& domain);

// The texts of the list under `key`: none when absent or not a list, other entries skipped.
QStringList textList(const platform::Box& box, const QString& key);

// The texts of "proxies" (none when absent or not a list of texts).
QStringList proxies(const platform::Box& settings);

// A successful sign-in: the first record with this user name and domain counts one more
// use, up to the largest integer the store keeps (or a new one is added), takes the proxy and keeps the
// password only when `remember` is set; "last_credentials" then names it when `remember` is set and is
// cleared otherwise. Throws platform::StoreError when a write fails.
SavedAuthData recordSignIn(platform::Box& authData, platform::Box& settings, const QString& username,
                           const QString& domain, const QString& password, const QString& proxy,
                           bool remember);

} // namespace saved_sign_ins

} // namespace talvano
