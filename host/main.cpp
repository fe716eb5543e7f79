/*
 * Pins the local time zone before the application object exists, then runs the program with
 * plug-in registration passed as a hook.
 */
#include "host/register_all_plugins.h"
#include "talvano/main/app_entry.h"
#include "talvano/main/start_environment.h"

#include <QApplication>

int main(int argc, char** argv) {
    talvano::pinLocalTimeZone();
    QApplication app(argc, argv);
    talvano::AppHooks hooks;
    hooks.registerPlugins = host::registerAllPlugins;
    return talvano::runTalvano(QApplication::arguments(), std::move(hooks));
}
