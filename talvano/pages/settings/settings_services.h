#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "talvano/state/desktop_services.h"

#include <QString>
#include <QUrl>
#include <QWidget>

namespace talvano {

// The desktop's own browser, file browser and folder and file pickers.
DesktopServices systemDesktopServices();

} // namespace talvano
