#pragma once

#include "parlokit/bindings/native_types.h"

namespace parlokit {

// Lookups in a call's media list.
class MediaLists {
public:
    // The first entry whose "MEDIA_TYPE" is "MEDIA_TYPE_VIDEO", or null.
    static const StringMap* firstVideo(const MediaList& media);
    static StringMap* firstVideo(MediaList& media);
    // The entry exists and its "ENABLED" is "true".
    static bool enabled(const StringMap* entry);
    // The value of key in an entry, "" when it has none.
    static QString valueOf(const StringMap& entry, const QString& key);
    // The list as one line for traces.
    static QString text(const MediaList& media);
};

} // namespace parlokit
