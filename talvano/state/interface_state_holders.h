#pragma once

#include "platform/state/state.h"
#include "talvano/models/text_selection.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// Single values the main window's screens share; they hold no logic.
namespace talvano {

// The PBX API host, without scheme or path.
extern const platform::StateProvider<QString> endpointProvider;

// True after the first "REGISTERED" of the process.
extern const platform::StateProvider<bool> firstEntryDoneProvider;

// The reason of an automatic unregistration, if any.
extern const platform::StateProvider<std::optional<QString>> isUnregThrownProvider;

extern const platform::StateProvider<bool> doNotDisturbProvider;

extern const platform::StateProvider<bool> isDetailsPanelHidden;

extern const platform::StateProvider<QString> dialNumberProvider;

// The dial number's cursor; starts again from "no cursor" once nothing watches it.
extern const platform::StateProvider<TextSelection> dialNumberCursorOffsetProvider;

// The instance's minimum window height; the shell overrides it with its instance's value.
extern const platform::Provider<double> minWindowHeightProvider;

// The keypad is shown from the start only on windows at least 800 high.
extern const platform::StateProvider<bool> dialpadVisibilityProvider;

// The current value of the unread-messages blink, while it runs.
extern const platform::StateProvider<std::optional<double>> unreadMessagesAnimationProvider;

std::optional<QString> initialLangCode(platform::Ref& ref);

// The main window's language code; starts as the "lang" setting (none in a window
// without settings, which then follows the system's language).
extern const platform::StateProvider<std::optional<QString>> langCodeProvider;

extern const platform::StateProvider<double> detailsWidthProvider;

// The view the details pane shows, or none. Held weakly: the pane's owner keeps the view,
// and a view that is gone reads as none.
inline const platform::StateProvider<QPointer<QObject>> detailsProvider{
    "detailsProvider", [](platform::Ref&) { return QPointer<QObject>(); }};

// The home list shown.
enum class MenuKey { history, contacts };
inline const platform::StateProvider<MenuKey> menuKeyProvider{
    "menuKeyProvider", [](platform::Ref&) { return MenuKey::contacts; }};

// The microphone's and the speaker's slider levels.
inline const platform::StateProvider<int> inputVolumeProvider{"inputVolumeProvider",
                                                              [](platform::Ref&) { return 100; }};
inline const platform::StateProvider<int> outputVolumeProvider{"outputVolumeProvider",
                                                               [](platform::Ref&) { return 100; }};

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::MenuKey);
