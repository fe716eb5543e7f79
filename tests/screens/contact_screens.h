#pragma once

#include "screen_registry.h"

#include "platform/state/state.h"

namespace screens {

// The contacts page of the home screen: each tab with the demo's books, a book that is still
// loading or failed, a search, the favourites with nothing in them, and an open row with its menu.
void contactsUsersScreen(ScreenContext& context);
void contactsDomainScreen(ScreenContext& context);
void contactsPersonalScreen(ScreenContext& context);
void contactsOnlineScreen(ScreenContext& context);
void contactsFavouritesEmptyScreen(ScreenContext& context);
void contactsLoadingScreen(ScreenContext& context);
void contactsErrorScreen(ScreenContext& context);
void contactsSearchingScreen(ScreenContext& context);
// Searches whose matches are drawn highlighted: a whole mobile number, the last digits of one,
// a whole name, and the found online users.
void contactsSearchNumberScreen(ScreenContext& context);
void contactsSearchDigitsScreen(ScreenContext& context);
void contactsSearchNameScreen(ScreenContext& context);
void contactsSearchOnlineScreen(ScreenContext& context);
void contactsRowMenuScreen(ScreenContext& context);

// The demo domain's users book, as the PBX delivers it, for other screens that list its users.
platform::Override demoUsersBook();

} // namespace screens
