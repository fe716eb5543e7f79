/*
 * Holds a sound file's settings as a plain value that compares member by member. The jsonFields()
 * table pairs each JSON key with its member, while the conversions declared here are compiled in
 * the source file.
 */
#pragma once

#include "pbxrest/vats_api/enums.h"

#include "platform/json/record_fields.h"

#include <QString>

#include <cstddef>

namespace pbxrest {

// A sound file kept on the PBX (music on hold, voicemail prompt, ringtone, greeting).
struct MediaFile {
    MediaType mediaType = MediaType::swaggerGeneratedUnknown;
    bool useCallToRecord = false;
    QString name;
    QString hash;

    static MediaFile fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const MediaFile&) const = default;
    // The return type is deduced, so the body must be visible wherever the table is used and
    // cannot move to the source file.
    static auto jsonFields() {
        namespace f = platform::field;
        return platform::record("MediaFile", f::enumeration("mediaType", &MediaFile::mediaType),
                                f::flag("useCallToRecord", &MediaFile::useCallToRecord),
                                f::text("name", &MediaFile::name), f::text("hash", &MediaFile::hash));
    }
};

} // namespace pbxrest
