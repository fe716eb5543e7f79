#pragma once

#include "screen_registry.h"

namespace screens {

// The chat window's page: a chat without messages, and one with a history over two days with
// an unread header.
void chatEmptyScreen(ScreenContext& context);
void chatHistoryScreen(ScreenContext& context);

} // namespace screens
