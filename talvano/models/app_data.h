#pragma once

#include <QString>

namespace talvano {

// The storage folders of an application instance (absolute paths).
struct AppData {
    QString appData;     // the platform's application-support folder
    QString appLogs;     // "logs" below appData
    QString appDatabase; // "persist" below appData, the key/value store's root

    bool operator==(const AppData&) const = default;
};

} // namespace talvano
