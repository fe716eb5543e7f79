/*
 * Creates the folder tree of an instance, the root first and then the two private folders inside
 * it. A folder that cannot be created throws, so a returned AppData names folders that existed at
 * that moment.
 */
#include "talvano/models/app_data.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace talvano {

namespace {

QString makePrivateFolder(const QString& path) {
    // mkpath also succeeds for a folder that already exists, so later starts pass here too.
    if (!QDir().mkpath(path)) {
        throw std::runtime_error(QStringLiteral("Unable to create %1").arg(path).toStdString());
    }
    // The logs and the store hold what only this user may read.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

AppData AppData::init(const QString& applicationSupport) {
    // Stopped here because QDir takes an empty path as the current directory.
    if (applicationSupport.isEmpty()) {
        throw std::runtime_error("Unable to get application support directory");
    }
    const QString root = QDir(applicationSupport).absolutePath();
    if (!QDir().mkpath(root)) {
        throw std::runtime_error(QStringLiteral("Unable to create %1").arg(root).toStdString());
    }
    return AppData{root, makePrivateFolder(root + QStringLiteral("/logs")),
                   makePrivateFolder(root + QStringLiteral("/persist"))};
}

} // namespace talvano
