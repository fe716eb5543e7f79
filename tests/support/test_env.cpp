#include "support/test_env.h"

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
    const QString root = QString::fromLocal8Bit(qgetenv("TALVANO_TEST_SOURCE_DIR"));
    if (root.isEmpty())
        qFatal("TALVANO_TEST_SOURCE_DIR is not set: run the test through ctest");
    const QString path = root + QStringLiteral("/") + relative;
    if (!QFileInfo::exists(path))
        qFatal("no such source file: %s", qPrintable(path));
    return path;
}

} // namespace testsupport
