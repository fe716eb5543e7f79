#pragma once

#include "platform/log/logger.h"
#include "platform/store/store.h"
#include "platform/store/store_key_provider.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <array>
#include <memory>

namespace talvano {

struct MainBox {
    const char* name;
    bool encrypted;
};

// The boxes of the main window opened at start, in this order; kept open for the life of the
// process. The chat boxes grow with the history and open at the first sign-in instead.
inline constexpr std::array<MainBox, 5> mainBoxes{{
    {"settings", false},
    {"codecs", false},
    {"auth_data", true},
    {"user_subs", false},
    {"user_devs", false},
}};

// Registers the stored record types in type-id order. Each record type adds its
// adapter here when it is built.
void registerMainStoreAdapters(platform::Store& store);

// Opens the store in `folder` (taking it for this process), registers the record
// types, then opens the boxes in order, "auth_data" with the key from `keys`. The
// key is asked for only once the store is this process's, so a second start finds
// the store taken and changes nothing. Throws StoreError (or what the key source
// throws) with a text that carries no key material.
QCoro::Task<std::unique_ptr<platform::Store>> openMainStore(QString folder, platform::Logger& log,
                                                            platform::StoreKeyProvider& keys);

// Puts true under the package version text in "settings" unless it is there.
void markVersion(platform::Box& settings, const QString& version);

} // namespace talvano
