#pragma once

#include <QString>

namespace talvano {

// One codec of the user's priority list, as the box "codecs" holds it.
struct AppCodec {
    // The part before the first "/" is the codec's name.
    QString id;
    // Kept with the codec; nothing reads it.
    QString details;
    // 0 means disabled; an enabled codec derives it from its place.
    int prio = 0;
    // Place in the list, counted from 0.
    int newPosition = 0;

    bool enabled() const { return prio != 0; }

    bool operator==(const AppCodec&) const = default;
};

// The display name: the identifier up to its first "/", in upper case.
QString getCodecName(const QString& id);

} // namespace talvano
