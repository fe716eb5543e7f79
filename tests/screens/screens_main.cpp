// Renders every registered screen offscreen into PNG files:
//   talvano_screens <output folder> [name filter]
#include "screen_registry.h"

#include "talvano/components/animations.h"
#include "talvano/components/typeface.h"
#include "talvano/styles/design.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

// Enough turns for layouts that settle in steps (a call view's camera preview takes its
// width only after its first resize).
void settle() {
    // Each turn runs the real event loop until a zero timer ends it, so events posted in one turn
    // are handled by the next. Virtual time does not move here.
    for (int i = 0; i < 8; ++i) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. A platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvano_screens <output folder> [name filter]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    talvano::setInstantAnimations(true);
    // The video views read the switch from the environment: fading pictures stand in place.
    qputenv("TALVANO_INSTANT_ANIMATIONS", "1");
    platform::NullLogger log;
    // One factory serves all screens, so time that one screen moves on stays moved on for the
    // next.
    platform::VirtualTimerFactory timers(log);
    int written = 0;
    int failed = 0;
    for (const auto& screen : screens::allScreens()) {
        if (!filter.isEmpty() && !screen.name.contains(filter)) {
            continue;
        }
        for (const auto design : screen.designs) {
            for (const QString& lang : {QStringLiteral("en"), QStringLiteral("ru")}) {
                talvano::TalvanoLocalizations l10n;
                l10n.load(talvano::AppLocale{lang, {}, {}});
                talvano::applyDesignTypeface(design);
                // Made anew for each picture and destroyed at the end of the turn, along with the
                // containers its children hold, while l10n still exists.
                QWidget window;
                // Lets show() lay the window out without putting it on a display.
                window.setAttribute(Qt::WA_DontShowOnScreen);
                window.resize(screen.size);
                screens::ScreenContext context{design, lang, l10n, timers, &window};
                screen.build(context);
                window.show();
                settle();
                // The four values are filled in together, so a percent sign in the folder's name
                // is not taken for a placeholder.
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(out, screen.name, talvano::designName(design), lang);
                if (window.grab().save(file)) {
                    ++written;
                    std::printf("%s\n", qPrintable(file));
                } else {
                    ++failed;
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                }
            }
        }
    }
    // A filter that matches no screen writes nothing and so also ends with 1.
    return failed == 0 && written > 0 ? 0 : 1;
}
