#pragma once

#include "screen_registry.h"

namespace screens {

// The chat window's page: a chat without messages, and one with a history over two days with
// an unread header.
void chatEmptyScreen(ScreenContext& context);
void chatHistoryScreen(ScreenContext& context);
// Long texts (a word wider than the bubble, a long paragraph), emoji, and the notes under a
// message that did not go out and one that was not stored.
void chatLongAndEmojiScreen(ScreenContext& context);

} // namespace screens
