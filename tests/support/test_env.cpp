/*
 * Gives tests their folders: fresh ones lie below the HOME that the test main sets, under a random
 * name so that equal stems do not collide, and a missing source file aborts the program.
 */
#include "support/test_env.h"

#include "support/source_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace testsupport {

QString testHome() { return QString::fromLocal8Bit(qgetenv("HOME")); }

QString freshDir(const QString& stem) {
    const QString path = testHome() + QStringLiteral("/") + stem + QStringLiteral("-") +
                         QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path);
    return path;
}

QString sourceFile(const QString& relative) {
    const QString path = QString::fromStdString(sourceTreePath(relative.toStdString()));
    if (!QFileInfo::exists(path))
        qFatal("no such source file: %s", qPrintable(path));
    return path;
}

} // namespace testsupport
