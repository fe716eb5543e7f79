#pragma once

#include "platform/async/virtual_timer_factory.h"
#include "platform/log/logger.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/styles/design.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace screens {

// What a screen is built from: fixtures only, no sign-in, no network.
struct ScreenContext {
    talvano::Design design;
    QString lang; // "en" or "ru"
    talvano::TalvanoLocalizations& l10n;
    platform::TimerFactory& timers;
    QWidget* window; // sized already; the screen fills it
};

struct Screen {
    QString name;                         // the file name's start: <name>-<design>-<lang>.png
    std::vector<talvano::Design> designs; // both where the screen has two looks
    QSize size;                           // the window size it is shown at
    std::function<void(ScreenContext&)> build;
};

// Every screen that exists, one line each (screen_registry.cpp).
const std::vector<Screen>& allScreens();

} // namespace screens
