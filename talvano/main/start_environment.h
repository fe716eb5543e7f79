#pragma once

#include "talvano/main/app_hooks.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <string>

namespace talvano {

// Names of the environment variables the program reads at start.
// TALVANO_PROFILE_DIR: the folder of the profile (logs, store, engine configuration)
// instead of the user's data folder for this application.
inline const QString profileFolderVariable = QStringLiteral("TALVANO_PROFILE_DIR");
// TALVANO_PBX_CA_FILE: a PEM file with one certificate authority that the PBX
// clients trust besides the system's; certificates are checked either way.
inline const QString pbxCaFileVariable = QStringLiteral("TALVANO_PBX_CA_FILE");
// TALVANO_PBX_HOST: the PBX's host name or address, with an optional port ("host" or
// "host:port"); stored as the PBX API host setting at start.
inline const QString pbxHostVariable = QStringLiteral("TALVANO_PBX_HOST");

// The host as the PBX API's base address takes it, or a short reason why the text is
// not "host" or "host:port" (a scheme, a path, blanks, a bad port).
struct CheckedPbxHost {
    QString host;
    QString problem; // empty when the host can be used
};
CheckedPbxHost checkPbxHost(const QString& text);

// The zone name that `localtime` (a link into a zoneinfo folder) names, when `zoneFolder`
// holds that very file under that name; nothing otherwise.
std::optional<std::string> linkedTimeZoneName(const std::string& localtime, const std::string& zoneFolder);

// Run first in main(), before any thread starts. When TZ is unset, the C library looks at
// /etc/localtime again on every local-time conversion, a file-system call for each date a
// chat or history page shows; naming the same zone in TZ makes it read the zone once.
void pinLocalTimeZone();

// Fills what the hooks leave unset from the variables above. Throws
// std::runtime_error naming the variable when its value cannot be used.
void applyStartEnvironment(AppHooks& hooks, const QProcessEnvironment& environment);

} // namespace talvano
