#pragma once

#include <QDateTime>

#include <cstdint>

namespace platform {

// A point in time as the store keeps it: milliseconds since the epoch and whether it is UTC or local.
struct StoreDateTime {
    std::int64_t millisecondsSinceEpoch = 0;
    bool isUtc = false;

    bool operator==(const StoreDateTime&) const = default;

    static StoreDateTime fromQDateTime(const QDateTime& time) {
        return {time.toMSecsSinceEpoch(), time.timeSpec() == Qt::UTC};
    }
    QDateTime toQDateTime() const {
        return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch, isUtc ? Qt::UTC : Qt::LocalTime);
    }
};

} // namespace platform
