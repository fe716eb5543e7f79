/*
 * Gives the shared interface values their starting state. Most start from a constant; keypad
 * visibility is worked out from the minimum window height, and the language code from the stored
 * settings.
 */
#include "talvano/state/interface_state_holders.h"

#include "talvano/state/settings_providers.h"

namespace talvano {

const platform::StateProvider<QString> endpointProvider{"endpointProvider",
                                                        [](platform::Ref&) { return QString(); }};

const platform::StateProvider<bool> firstEntryDoneProvider{"firstEntryDoneProvider",
                                                           [](platform::Ref&) { return false; }};

// None means no such reason exists, which an empty string could not tell apart from an empty
// reason.
const platform::StateProvider<std::optional<QString>> isUnregThrownProvider{
    "isUnregThrownProvider", [](platform::Ref&) { return std::optional<QString>(); }};

const platform::StateProvider<bool> doNotDisturbProvider{"doNotDisturbProvider",
                                                         [](platform::Ref&) { return false; }};

const platform::StateProvider<bool> isDetailsPanelHidden{"isDetailsPanelHidden",
                                                         [](platform::Ref&) { return true; }};

const platform::StateProvider<QString> dialNumberProvider{"dialNumberProvider",
                                                          [](platform::Ref&) { return QString(); }};

// Declared autoDispose, unlike the dial number itself, so the cursor can be reset while the number
// stays.
const platform::StateProvider<TextSelection> dialNumberCursorOffsetProvider{
    "dialNumberCursorOffsetProvider", [](platform::Ref&) { return TextSelection{}; },
    platform::Lifetime::autoDispose};

// This default just meets the limit below, so without an override the keypad starts visible.
const platform::Provider<double> minWindowHeightProvider{"minWindowHeightProvider",
                                                         [](platform::Ref&) { return 800.0; }};

// Read once, not watched, so a later change of the height does not overwrite the user's choice.
// 800 shows the keypad, 799 hides it.
const platform::StateProvider<bool> dialpadVisibilityProvider{
    "dialpadVisibilityProvider",
    [](platform::Ref& ref) { return ref.read(minWindowHeightProvider) >= 800.0; }};

const platform::StateProvider<std::optional<double>> unreadMessagesAnimationProvider{
    "unreadMessagesAnimationProvider", [](platform::Ref&) { return std::optional<double>(); }};

const platform::StateProvider<std::optional<QString>> langCodeProvider{"langCodeProvider", initialLangCode};

const platform::StateProvider<double> detailsWidthProvider{"detailsWidthProvider",
                                                           [](platform::Ref&) { return 0.0; }};

std::optional<QString> initialLangCode(platform::Ref& ref) {
    // The box is checked first, so settingsProvider is not read in a window without settings.
    if (ref.read(settingsBoxProvider) == nullptr) {
        return std::nullopt;
    }
    return ref.read(settingsProvider)->lang();
}

} // namespace talvano
