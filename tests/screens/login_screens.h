#pragma once

#include "screen_registry.h"

namespace screens {

// The sign-in page: empty, after an attempt with empty fields, and with the server's captcha.
void signInEmptyScreen(ScreenContext& context);
void signInErrorScreen(ScreenContext& context);
void signInCaptchaScreen(ScreenContext& context);

} // namespace screens
