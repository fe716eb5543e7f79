#pragma once

#include <QString>

namespace talvano {

// The storage folders of an application instance (absolute paths).
struct AppData {
    QString appData;     // the platform's application-support folder
    QString appLogs;     // "logs" below appData
    QString appDatabase; // "persist" below appData, the key/value store's root

    bool operator==(const AppData&) const = default;

    // Creates "logs" and "persist" below the application-support folder (with any
    // missing parents; both private to the user) and gives their absolute paths.
    // Throws std::runtime_error "Unable to get application support directory" when
    // there is no such folder, or a text naming the folder that cannot be made.
    static AppData init(const QString& applicationSupport);
};

} // namespace talvano
