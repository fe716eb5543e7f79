/*
 * Searches and prints media lists, which are sequences of string maps with one map per stream. The
 * lookups return pointers into the caller's list, and enabled accepts their null result, so the
 * two can be chained without a check between them.
 */
#include "parlokit/providers/media_lists.h"

#include <QStringList>

namespace parlokit {

namespace {
const QString mediaType = QStringLiteral("MEDIA_TYPE");
const QString videoType = QStringLiteral("MEDIA_TYPE_VIDEO");
} // namespace

const StringMap* MediaLists::firstVideo(const MediaList& media) {
    for (const StringMap& entry : media) {
        const auto it = entry.find(mediaType);
        if (it != entry.end() && it->second == videoType)
            return &entry;
    }
    return nullptr;
}

// The mutable overload lets a caller edit the entry in place. The pointer is good only until the
// list is changed in size.
StringMap* MediaLists::firstVideo(MediaList& media) {
    for (StringMap& entry : media) {
        const auto it = entry.find(mediaType);
        if (it != entry.end() && it->second == videoType)
            return &entry;
    }
    return nullptr;
}

bool MediaLists::enabled(const StringMap* entry) {
    if (!entry)
        return false;
    return valueOf(*entry, QStringLiteral("ENABLED")) == QLatin1String("true");
}

// A missing key and an empty value look the same to the caller, so an entry without "ENABLED"
// equals neither "true" nor "false".
QString MediaLists::valueOf(const StringMap& entry, const QString& key) {
    const auto it = entry.find(key);
    return it == entry.end() ? QString() : it->second;
}

// An entry with the pair A, 1 followed by an empty entry gives "[{A: 1}, {}]"; an empty list gives
// "[]".
QString MediaLists::text(const MediaList& media) {
    QStringList entries;
    for (const StringMap& entry : media) {
        QStringList pairs;
        for (const auto& [key, value] : entry)
            pairs << key + QStringLiteral(": ") + value;
        entries << QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace parlokit
