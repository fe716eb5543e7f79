#pragma once

#include "platform/channels/plugin_registrar.h"

#include <QString>

#include <vector>

namespace host {

struct PluginEntry {
    QString key;
    // False: not built yet. It serves no channel, so every call to it is answered
    // as not implemented.
    bool implemented;
};

// The plug-ins of the main window, in the order they are registered.
const std::vector<PluginEntry>& pluginTable();

// Registers every plug-in of pluginTable() with the registrar, in that order.
void registerAllPlugins(platform::PluginRegistrar& registrar);

} // namespace host
