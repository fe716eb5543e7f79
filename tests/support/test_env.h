#pragma once

#include <QString>

namespace testsupport {

// The private folder the test process runs in (it is also HOME); removed at exit.
QString testHome();

// A fresh empty folder below testHome().
QString freshDir(const QString& stem = QStringLiteral("dir"));

// A file of the source tree, found through TALVANO_TEST_SOURCE_DIR (set by CTest): a path compiled in
// would make every checkout compile the test anew.
QString sourceFile(const QString& relative);

} // namespace testsupport
