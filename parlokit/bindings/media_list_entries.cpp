/*
 * Builds the media entries as plain text maps, flags included as "true" and "false", and reads
 * returned lists with checks that throw TypeError in place of an out-of-range index or a missing
 * key.
 */
#include "parlokit/bindings/media_list_entries.h"

#include "parlokit/bindings/native_errors.h"

namespace parlokit {

StringMap MediaListEntries::audio() {
    StringMap entry;
    entry[QStringLiteral("MEDIA_TYPE")] = QStringLiteral("MEDIA_TYPE_AUDIO");
    entry[QStringLiteral("ENABLED")] = QStringLiteral("true");
    entry[QStringLiteral("MUTED")] = QStringLiteral("false");
    entry[QStringLiteral("SOURCE")] = QString();
    entry[QStringLiteral("LABEL")] = QStringLiteral("audio_0");
    return entry;
}

StringMap MediaListEntries::video() {
    StringMap entry;
    entry[QStringLiteral("MEDIA_TYPE")] = QStringLiteral("MEDIA_TYPE_VIDEO");
    entry[QStringLiteral("ENABLED")] = QStringLiteral("true");
    entry[QStringLiteral("MUTED")] = QStringLiteral("false");
    entry[QStringLiteral("LABEL")] = QStringLiteral("video_0");
    return entry;
}

MediaList MediaListEntries::standard(bool withVideo) {
    MediaList list{audio()};
    if (withVideo)
        list.push_back(video());
    return list;
}

// Goes by position alone and does not look at MEDIA_TYPE. The reference points into the list and
// is valid only as long as that entry.
const StringMap& MediaListEntries::videoEntry(const MediaList& list) {
    if (list.size() < 2)
        throw TypeError("The media list has no second entry.");
    return list[1];
}

const QString& MediaListEntries::valueOf(const StringMap& entry, const QString& key) {
    auto it = entry.find(key);
    if (it == entry.end())
        throw TypeError("The media entry lacks a required key.");
    return it->second;
}

QString MediaListEntries::sourceDevice(const QString& source) {
    const qsizetype at = source.indexOf(QLatin1String("://"));
    if (at < 0)
        throw TypeError("The media source has no \"://\".");
    return source.mid(at + 3);
}

} // namespace parlokit
