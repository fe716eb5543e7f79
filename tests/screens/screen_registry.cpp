#include "screen_registry.h"

#include "call_view_screens.h"
#include "component_screens.h"
#include "shell_screens.h"

namespace screens {

using talvano::Design;

const std::vector<Screen>& allScreens() {
    static const std::vector<Screen> screens = {
        {QStringLiteral("loading_overlay"), {Design::korvel}, QSize(360, 550), loadingStatusScreen},
        {QStringLiteral("loading_error_toast"), {Design::korvel}, QSize(360, 550), loadingErrorScreen},
        {QStringLiteral("alert_error"), {Design::korvel, Design::velmor}, QSize(800, 600), errorAlertScreen},
        {QStringLiteral("alert_info_no_buttons"),
         {Design::korvel, Design::velmor},
         QSize(800, 600),
         infoAlertWithoutButtonsScreen},
        {QStringLiteral("sign_in_placeholder"), {Design::korvel}, QSize(360, 550), signInPageScreen},
        {QStringLiteral("root_view_signed_out"), {Design::korvel}, QSize(360, 550), rootViewSignedOutScreen},
        {QStringLiteral("call_view_video"), {Design::korvel}, QSize(480, 700), videoCallViewScreen},
    };
    return screens;
}

} // namespace screens
