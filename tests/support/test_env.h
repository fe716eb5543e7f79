#pragma once

#include <QString>

namespace testsupport {

// The private folder the test process runs in (it is also HOME); removed at exit.
QString testHome();

// A fresh empty folder below testHome().
QString freshDir(const QString& stem = QStringLiteral("dir"));

// A file of the source tree (see support/source_tree.h), as a Qt path; fails the program if it is missing.
QString sourceFile(const QString& relative);

} // namespace testsupport
