#pragma once

#include "talvano/main/app_hooks.h"

#include <QStringList>

namespace talvano {

// The one entry of the application library. The host calls it with the process's
// arguments once its QApplication exists; it starts the main window's instance from
// the event loop and returns the loop's exit status when the application quits.
int runTalvano(QStringList arguments, AppHooks hooks);

} // namespace talvano
