/*
 * Describes the desktop notification centre's state as a small comparable value: copyWith builds a
 * new value and leaves the old one alone, and toString gives text such as
 * NotificationCenter(state: NotificationCenterState.paused).
 */
#pragma once

#include <QString>

namespace talvano {

// The notifier's init only runs in loading, and new notifications are only shown in active.
enum class NotificationCenterState { loading, active, paused, notSupported, error };

inline QString notificationCenterStateName(NotificationCenterState state) {
    switch (state) {
    case NotificationCenterState::loading:
        return QStringLiteral("loading");
    case NotificationCenterState::active:
        return QStringLiteral("active");
    case NotificationCenterState::paused:
        return QStringLiteral("paused");
    case NotificationCenterState::notSupported:
        return QStringLiteral("notSupported");
    case NotificationCenterState::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators; each named state returns above.
    return QString();
}

struct NotificationCenter {
    NotificationCenterState state = NotificationCenterState::loading;

    bool operator==(const NotificationCenter&) const = default;
    NotificationCenter copyWith(NotificationCenterState next) const { return NotificationCenter{next}; }
    QString toString() const {
        return QStringLiteral("NotificationCenter(state: NotificationCenterState.") +
               notificationCenterStateName(state) + QStringLiteral(")");
    }
};

} // namespace talvano
