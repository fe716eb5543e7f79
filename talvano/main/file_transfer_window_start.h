#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "talvano/main/app_hooks.h"

namespace talvano {

// The transfer window's start-up: reads the FileTarget of the start request, asks the main
// window for the peer ("findContactByName"), the download folder ("getDownloadPath") and the
// transfer's state ("fileTransferStateRequest") and gives the FileTransferDialog.
QCoro::Task<PreparedPage> prepareFileTransferWindow(platform::Json arg, platform::WindowLink link,
                                                    platform::Logger& log);

} // namespace talvano
