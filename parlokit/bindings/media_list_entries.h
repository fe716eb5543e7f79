#pragma once

#include "parlokit/bindings/native_types.h"

#include <QString>

namespace parlokit {

// The standard media entries the application builds, and checked reads of the
// positions callers take from a media list the engine returned.
class MediaListEntries {
public:
    // "MEDIA_TYPE_AUDIO", enabled, not muted, default source, "audio_0".
    static StringMap audio();
    // "MEDIA_TYPE_VIDEO", enabled, not muted, no "SOURCE" key, "video_0".
    static StringMap video();
    // The audio entry alone, or audio then video.
    static MediaList standard(bool withVideo);

    // The second entry (the video entry of a video call); TypeError when the list has fewer.
    static const StringMap& videoEntry(const MediaList& list);
    // The value of `key` in an entry; TypeError when the key is missing.
    static const QString& valueOf(const StringMap& entry, const QString& key);
    // The part of a source resource after "://" ("camera://usb0" gives "usb0");
    // TypeError when the resource has no "://".
    static QString sourceDevice(const QString& source);
};

} // namespace parlokit
