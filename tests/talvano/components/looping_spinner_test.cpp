// The looping progress pictures: they draw frames only while shown, at a moderate rate, and
// each frame repaints the picture's own rectangle only.
#include "talvano/components/animations.h"
#include "talvano/components/cube_grid_spinner.h"
#include "talvano/components/spin_kit.h"
#include "talvano/components/three_bounce.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace talvano;

namespace {

// A spinner kind with a factory instead of a finished widget, because each test window needs a
// spinner of its own with its panel as the parent.
struct SpinnerCase {
    const char* name;
    std::function<LoopingSpinner*(QWidget*)> make;
};

// Shared by the tests that go through the kinds. It holds only factories, so no widget is made
// during static initialisation, when there is no QApplication yet.
const SpinnerCase spinnerCases[] = {
    {"cube grid", [](QWidget* p) { return new CubeGridSpinner(Qt::white, 40, p); }},
    {"three bounce", [](QWidget* p) { return new ThreeBounce(Qt::green, p); }},
    {"hourglass", [](QWidget* p) { return new SpinKit(SpinKit::Kind::hourglass, Qt::blue, 50, 2400, p); }},
    {"ring", [](QWidget* p) { return new SpinKit(SpinKit::Kind::ring, Qt::white, 44, 1000, p, 2); }},
    {"ripple", [](QWidget* p) { return new SpinKit(SpinKit::Kind::ripple, Qt::white, 30, 1800, p, 3); }},
};

// Records the region of every paint event a widget gets.
class PaintLog : public QObject {
public:
    // Regions are in the coordinates of the widget that was painted, so those logged for the panel
    // can be compared with the geometry of its child.
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            regions << static_cast<QPaintEvent*>(event)->region();
        }
        // Returning false passes the event on, so the widget still paints itself and the log does
        // not change what it observes.
        return false;
    }
};

// A window with a panel around the spinner, animations running.
struct SpinnerWindow {
    // Animations are switched on before the spinner is made. The constructor then waits for the
    // window to be exposed and another 100 ms, so that the paints caused by showing and layout are
    // over before a test starts its log.
    explicit SpinnerWindow(const SpinnerCase& c) {
        setInstantAnimations(false);
        window.resize(300, 300);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(panel);
        auto* inner = new QVBoxLayout(panel);
        spinner = c.make(panel);
        // Centring keeps the spinner at its own size instead of filling the panel, which leaves an
        // area around it where a stray repaint would show.
        inner->addWidget(spinner, 0, Qt::AlignCenter);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(100);
    }
    // The switch is global, so it goes back to instant even when a test ends early.
    ~SpinnerWindow() { setInstantAnimations(true); }

    QWidget window;
    QWidget* panel = new QWidget(&window);
    LoopingSpinner* spinner = nullptr;
};

TEST(LoopingSpinnerTest, DrawsFramesOnlyWhileShown) {
    for (const SpinnerCase& c : spinnerCases) {
        SCOPED_TRACE(c.name);
        SpinnerWindow w(c);
        EXPECT_TRUE(w.spinner->isAnimating());
        w.panel->hide();
        EXPECT_FALSE(w.spinner->isAnimating()) << "a hidden parent stops it";
        w.panel->show();
        EXPECT_TRUE(w.spinner->isAnimating());
        w.spinner->hide();
        EXPECT_FALSE(w.spinner->isAnimating());
        // Shown again before the window is hidden. Otherwise the spinner would still be standing
        // from its own hide() and the last check would say nothing about the window.
        w.spinner->show();
        w.window.hide();
        EXPECT_FALSE(w.spinner->isAnimating()) << "a hidden window stops it";
    }
}

TEST(LoopingSpinnerTest, StandsStillWhileAnimationsAreInstant) {
    setInstantAnimations(true);
    QWidget window;
    auto* spinner = new SpinKit(SpinKit::Kind::ring, Qt::white, 44, 1000, &window);
    window.show();
    // Being shown is not enough: the same spinner kind runs in the other tests, where animations
    // are on.
    EXPECT_FALSE(spinner->isAnimating());
}

TEST(LoopingSpinnerTest, AFrameRepaintsOnlyThePictureAtAModerateRate) {
    for (const SpinnerCase& c : spinnerCases) {
        SCOPED_TRACE(c.name);
        SpinnerWindow w(c);
        PaintLog panelPaints;
        PaintLog spinnerPaints;
        w.panel->installEventFilter(&panelPaints);
        w.spinner->installEventFilter(&spinnerPaints);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(1500);
        // The measured time is used because qWait() can overrun. The limit below grows with it:
        // 1500 ms allows 45 + 2 = 47 paints, 1600 ms allows 48 + 2 = 50.
        const qint64 elapsed = clock.elapsed();
        w.panel->removeEventFilter(&panelPaints);
        w.spinner->removeEventFilter(&spinnerPaints);

        EXPECT_GE(spinnerPaints.regions.size(), 2) << "it animates";
        // A moderate rate: at most 30 frames a second (the display's rate would be 60), and a
        // frame of slack for the timer's start.
        EXPECT_LE(spinnerPaints.regions.size(), elapsed * 30 / 1000 + 2);
        const QRect own = w.spinner->geometry();
        for (const QRegion& region : panelPaints.regions) {
            // Removing the spinner's rectangle leaves whatever the panel painted outside it, so an
            // empty rest means the repaint stayed within the picture. If the panel logged no paint
            // at all, the loop has nothing to check.
            EXPECT_TRUE(region.subtracted(QRegion(own)).isEmpty())
                << "the panel repainted " << region.boundingRect().x() << "," << region.boundingRect().y()
                << " " << region.boundingRect().width() << "x" << region.boundingRect().height();
        }
    }
}

} // namespace
