#pragma once

#include "talvano/models/window_type.h"
#include "talvano/utils/app_log.h"
#include "talvano/utils/talvano_log_filter.h"

#include <QString>

#include <memory>

namespace talvano {

// Builds an instance's log: the filter of its window type reading "logLevel"
// through `logLevel` (main window only), colours when standard output
// supports them, and the file appLogs + "/ui-" + window type + ".log".
// Qt's own messages are bridged in separately, once per process
// (AppLogMessageForwarder).
std::unique_ptr<AppLog> initLogger(WindowType windowType, const QString& appLogs,
                                   TalvanoLogFilter::LogLevelReader logLevel);

} // namespace talvano
