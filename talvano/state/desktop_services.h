#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvano {

// What the screens ask of the desktop: the system browser, the file browser and the folder and
// file pickers. The main window's shell overrides the holder with the desktop's own
// (systemDesktopServices); unset parts do nothing and report failure.
struct DesktopServices {
    // False when the desktop could not open it.
    std::function<bool(const QUrl&)> openUrl;
    std::function<bool(const QString& folder)> openFolder;
    // A modal folder picker over `parent`'s window; `done` gets the chosen folder, or none
    // when the user cancelled. Returns at once.
    std::function<void(QWidget* parent, const QString& title,
                       std::function<void(std::optional<QString>)> done)>
        chooseFolder;
    // The same for one existing file (the contact row's "Send file").
    std::function<void(QWidget* parent, const QString& title,
                       std::function<void(std::optional<QString>)> done)>
        chooseFile;
};

inline const platform::Provider<DesktopServices> desktopServicesProvider{
    "desktopServicesProvider", [](platform::Ref&) { return DesktopServices{}; }};

} // namespace talvano
