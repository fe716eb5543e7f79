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
inline const platform::StateProvider<QString> endpointProvider{"endpointProvider",
                                                               [](platform::Ref&) { return QString(); }};

// True after the first "REGISTERED" of the process.
inline const platform::StateProvider<bool> firstEntryDoneProvider{"firstEntryDoneProvider",
                                                                  [](platform::Ref&) { return false; }};

// The reason of an automatic unregistration, if any.
inline const platform::StateProvider<std::optional<QString>> isUnregThrownProvider{
    "isUnregThrownProvider", [](platform::Ref&) { return std::optional<QString>(); }};

inline const platform::StateProvider<bool> doNotDisturbProvider{"doNotDisturbProvider",
                                                                [](platform::Ref&) { return false; }};

inline const platform::StateProvider<bool> isDetailsPanelHidden{"isDetailsPanelHidden",
                                                                [](platform::Ref&) { return true; }};

inline const platform::StateProvider<QString> dialNumberProvider{"dialNumberProvider",
                                                                 [](platform::Ref&) { return QString(); }};

// The dial number's cursor; starts again from "no cursor" once nothing watches it.
inline const platform::StateProvider<TextSelection> dialNumberCursorOffsetProvider{
    "dialNumberCursorOffsetProvider", [](platform::Ref&) { return TextSelection{}; },
    platform::Lifetime::autoDispose};

// The instance's minimum window height; the shell overrides it with its instance's value.
inline const platform::Provider<double> minWindowHeightProvider{"minWindowHeightProvider",
                                                                [](platform::Ref&) { return 800.0; }};

// The keypad is shown from the start only on windows at least 800 high.
inline const platform::StateProvider<bool> dialpadVisibilityProvider{
    "dialpadVisibilityProvider",
    [](platform::Ref& ref) { return ref.read(minWindowHeightProvider) >= 800.0; }};

// The current value of the unread-messages blink, while it runs.
inline const platform::StateProvider<std::optional<double>> unreadMessagesAnimationProvider{
    "unreadMessagesAnimationProvider", [](platform::Ref&) { return std::optional<double>(); }};

std::optional<QString> initialLangCode(platform::Ref& ref);

// The main window's language code; starts as the "lang" setting (none in a window
// without settings, which then follows the system's language).
inline const platform::StateProvider<std::optional<QString>> langCodeProvider{"langCodeProvider",
                                                                              initialLangCode};

inline const platform::StateProvider<double> detailsWidthProvider{"detailsWidthProvider",
                                                                  [](platform::Ref&) { return 0.0; }};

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
