// The loading overlay: status and toast, the mask taking every click, the toast's end in
// virtual time, and the window staying alive underneath.
#include "talvano/components/animations.h"
#include "talvano/components/loading_overlay.h"

#include "platform/async/virtual_timer_factory.h"
#include "platform/log/logger.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace talvano;
using namespace std::chrono_literals;

namespace {

// The order of the members matters. The timers need the log, and the window must exist before its
// two children. The overlay is created after the button and so is stacked above it. On destruction
// the window goes before the timers, so the overlay still has its timers while it is being
// deleted.
struct OverlayFixture {
    OverlayFixture() {
        setInstantAnimations(true);
        window.resize(360, 550);
        button->setGeometry(10, 10, 100, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }
    platform::NullLogger log;
    platform::VirtualTimerFactory timers{log};
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Call"), &window);
    LoadingOverlay* overlay = new LoadingOverlay(&window, timers);
    int clicks = 0;
};

TEST(LoadingOverlayTest, StatusCoversTheWindowAndTakesEveryClick) {
    OverlayFixture f;
    f.overlay->showStatus(QStringLiteral("Loading..."));
    EXPECT_TRUE(f.overlay->isShowingStatus());
    EXPECT_EQ(f.overlay->geometry(), f.window.rect());
    EXPECT_EQ(f.overlay->text(), QStringLiteral("Loading..."));
    // The point (20, 20) is over the button, which starts at (10, 10) and is 100 by 30, so a click
    // that got through would be counted.
    QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(f.overlay, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(f.clicks, 0);
    EXPECT_TRUE(f.overlay->isShowingStatus()) << "a tap does not dismiss it";
    // Resized while the status is showing: the overlay has to adapt without another call to
    // showStatus().
    f.window.resize(500, 700);
    EXPECT_EQ(f.overlay->geometry(), f.window.rect()) << "follows the window";
    f.overlay->dismiss();
    // Shows that the button's click does count once the overlay is gone, so the zero above is not
    // due to a missing connection.
    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(f.clicks, 1);
}

TEST(LoadingOverlayTest, ErrorToastEndsByItselfAndAStatusCancelsItsEnd) {
    struct Case {
        const char* name;
        bool statusAfter;
        bool showingAt4s;
    };
    for (const Case& c : {Case{"toast alone", false, false}, Case{"status follows the toast", true, true}}) {
        OverlayFixture f;
        int dismissed = 0;
        QObject::connect(f.overlay, &LoadingOverlay::dismissed, [&] { ++dismissed; });
        f.overlay->showError(QStringLiteral("<b>Wrong password</b>"));
        EXPECT_TRUE(f.overlay->isShowingError()) << c.name;
        if (c.statusAfter) {
            // The status takes over the overlay while the toast's four seconds are running. If
            // that timer stayed armed, it would close the status at 4000 ms.
            f.overlay->showStatus(QStringLiteral("Loading..."));
        }
        // Checks both sides of the limit: at 3999 ms the overlay is visible in both cases, and the
        // last millisecond ends only a toast that stands alone.
        f.timers.advance(3999ms);
        EXPECT_TRUE(f.overlay->isVisible()) << c.name;
        f.timers.advance(1ms);
        EXPECT_EQ(f.overlay->isVisible(), c.showingAt4s) << c.name;
        // A toast that ends reports it exactly once, and a status that is still up reports
        // nothing.
        EXPECT_EQ(dismissed, c.showingAt4s ? 0 : 1) << c.name;
    }
}

TEST(LoadingOverlayTest, TextFromOutsideIsShownPlain) {
    OverlayFixture f;
    f.overlay->showError(QStringLiteral("<b>Wrong password</b>"));
    // QLabel::text() returns the string as it was set, tags included, in either format. The label
    // can therefore be found by its text, and textFormat() tells whether the tags are shown or
    // interpreted.
    for (const QLabel* l : f.overlay->findChildren<QLabel*>()) {
        if (l->text() == QStringLiteral("<b>Wrong password</b>")) {
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
            return;
        }
    }
    FAIL() << "the message is not shown";
}

TEST(LoadingOverlayTest, EventLoopKeepsRunningWhileItShows) {
    OverlayFixture f;
    bool fired = false;
    f.overlay->showStatus(QStringLiteral("Loading..."));
    // Queued after showStatus() has returned, so its firing shows that the loop still serves other
    // work while the status stays up.
    QTimer::singleShot(0, [&] { fired = true; });
    testsupport::drainEvents();
    EXPECT_TRUE(fired);
    EXPECT_TRUE(f.overlay->isShowingStatus());
}

} // namespace
