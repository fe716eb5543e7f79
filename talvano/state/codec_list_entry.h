#pragma once

#include "platform/store/store_key.h"
#include "talvano/models/app_codec.h"

namespace talvano {

// One record of the box "codecs" with the key it is saved back under.
struct CodecListEntry {
    platform::StoreKey key;
    AppCodec codec;

    bool operator==(const CodecListEntry&) const = default;
};

} // namespace talvano
