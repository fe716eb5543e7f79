#pragma once

#include "platform/store/store_key.h"

#include <QString>

#include <vector>

namespace platform {

// Links to records of one box, kept by key. The records are looked up when the list is read
// (Store::resolve), so a link whose record was deleted meanwhile is skipped.
struct StoreLinkList {
    QString boxName;
    std::vector<StoreKey> keys;

    bool operator==(const StoreLinkList&) const = default;
};

} // namespace platform
