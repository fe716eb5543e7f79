#pragma once

#include <QString>

namespace testsupport {

// The private folder the test process runs in (it is also HOME); removed at exit.
QString testHome();

// A fresh empty folder below testHome().
QString freshDir(const QString& stem = QStringLiteral("dir"));

} // namespace testsupport
