#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "talvano/main/app_hooks.h"

namespace talvano {

// The chat window's start-up: reads the ChatState of the start request, asks the main window
// for the contact of the chat ("findContactById") and gives the ChatPage.
QCoro::Task<PreparedPage> prepareChatWindow(platform::Json arg, platform::WindowLink link,
                                            platform::Logger& log);

} // namespace talvano
