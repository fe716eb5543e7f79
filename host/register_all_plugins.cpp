/*
 * Registers one entry with the registrar for each row of a fixed table. A row whose key has a
 * branch in registerAllPlugins gets its real plug-in, and the others get a placeholder that holds
 * just the key.
 */
#include "host/register_all_plugins.h"

#include "host/plugins/parlokit/parlokit_plugin.h"
#include "host/plugins/webpane/webpane_plugin.h"

#include <memory>

namespace host {

namespace {

// Stands for a plug-in that is not built yet: it registers no channel.
struct NotImplementedPlugin {
    QString key;
};

} // namespace

const std::vector<PluginEntry>& pluginTable() {
    // Built on the first call and kept until the process ends, so callers may hold on to the
    // reference.
    static const std::vector<PluginEntry> table = {
        {QStringLiteral("AudioSessionPlugin"), false},
        {QStringLiteral("WebpanePlugin"), true},
        {QStringLiteral("ParlokitPlugin"), true},
        {QStringLiteral("MultiWindowPlugin"), false},
        {QStringLiteral("DesktopNotificationsPlugin"), false},
        {QStringLiteral("EngineContextPlugin"), false},
        {QStringLiteral("AudioPlayerPlugin"), false},
        {QStringLiteral("FolderOpenerPlugin"), false},
        {QStringLiteral("PackageInfoPlugin"), false},
        {QStringLiteral("PlatformFoldersPlugin"), false},
        {QStringLiteral("ScreenInfoPlugin"), false},
        {QStringLiteral("ClipboardDropPlugin"), false},
        {QStringLiteral("SystemTrayPlugin"), false},
        {QStringLiteral("UrlOpenerPlugin"), false},
        {QStringLiteral("WindowManagerPlugin"), false},
        {QStringLiteral("WindowSizePlugin"), false},
    };
    return table;
}

void registerAllPlugins(platform::PluginRegistrar& registrar) {
    for (const PluginEntry& entry : pluginTable()) {
        // The key decides here, not the row's implemented flag: setting the flag to true without
        // adding a branch still registers the placeholder.
        if (entry.key == QLatin1String(ParlokitPlugin::key)) {
            ParlokitPlugin::registerWithRegistrar(registrar);
            continue;
        }
        // registerWithRegistrar adds the plug-in under its key itself, so the continue keeps the
        // placeholder from being added for the same key.
        if (entry.key == QLatin1String(WebpanePlugin::key)) {
            WebpanePlugin::registerWithRegistrar(registrar);
            continue;
        }
        registrar.addPlugin(entry.key,
                            std::make_shared<NotImplementedPlugin>(NotImplementedPlugin{entry.key}));
    }
}

} // namespace host
