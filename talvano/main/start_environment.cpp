#include "talvano/main/start_environment.h"

#include "platform/rest/extra_ca.h"

#include <QDir>

#include <stdexcept>

namespace talvano {

void applyStartEnvironment(AppHooks& hooks, const QProcessEnvironment& environment) {
    if (hooks.applicationSupport.isEmpty() && environment.contains(profileFolderVariable)) {
        const QString folder = environment.value(profileFolderVariable);
        if (folder.isEmpty()) {
            throw std::runtime_error(
                QStringLiteral("%1 is set but empty").arg(profileFolderVariable).toStdString());
        }
        hooks.applicationSupport = QDir::cleanPath(QDir(folder).absolutePath());
    }
    if (!hooks.pbxCaCertificate && environment.contains(pbxCaFileVariable)) {
        try {
            hooks.pbxCaCertificate = platform::readExtraCaFile(environment.value(pbxCaFileVariable));
        } catch (const platform::ExtraCaError& e) {
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(pbxCaFileVariable, QString::fromUtf8(e.what())).toStdString());
        }
    }
}

} // namespace talvano
