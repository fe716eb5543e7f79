#include "support/test_env.h"

#include <QDir>
#include <QUuid>

namespace testsupport {

QString testHome() { return QString::fromLocal8Bit(qgetenv("HOME")); }

QString freshDir(const QString& stem) {
    const QString path = testHome() + QStringLiteral("/") + stem + QStringLiteral("-") +
                         QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path);
    return path;
}

} // namespace testsupport
