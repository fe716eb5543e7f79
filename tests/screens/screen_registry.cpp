#include "screen_registry.h"

#include "component_screens.h"
#include "login_screens.h"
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
        {QStringLiteral("sign_in_empty"), {Design::korvel}, QSize(360, 550), signInEmptyScreen},
        {QStringLiteral("sign_in_error"), {Design::korvel}, QSize(360, 610), signInErrorScreen},
        {QStringLiteral("sign_in_captcha"), {Design::korvel}, QSize(360, 725), signInCaptchaScreen},
        {QStringLiteral("root_view_signed_out"), {Design::korvel}, QSize(360, 550), rootViewSignedOutScreen},
    };
    return screens;
}

} // namespace screens
