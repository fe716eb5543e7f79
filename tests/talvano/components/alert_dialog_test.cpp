// Alerts: buttons and their actions, the corner control with and without its own action,
// a tap beside the card, placement within the margins, and no nested event loop.
#include "talvano/components/alert_dialog.h"
#include "talvano/components/animations.h"

#include "support/run_task.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace talvano;

namespace {

// A parent window and a journal in which each action and the closed signal leave their name, so a
// test can compare what ran and in which order. The handlers capture this, so the fixture has to
// stay in place as long as they can run.
struct AlertFixture {
    AlertFixture() {
        // A global switch. With instant animations the card is visible as soon as open() returns,
        // which the tests that click or measure right away rely on.
        setInstantAnimations(true);
        window.resize(800, 600);
        window.show();
    }
    QWidget window;
    std::vector<std::string> journal;

    // The QPointer turns null when the dialog is deleted, which is how a test tells a closed
    // dialog from one still open. For buttons, 0 gives none, 1 gives OK alone and 2 adds Cancel.
    QPointer<AlertDialog> open(bool withCloseAction, int buttons = 2) {
        const auto style = AlertStyle::of(Design::korvel);
        AlertContent content;
        content.title = QStringLiteral("Error");
        // The markup is deliberate: the label has to show the tags as characters.
        content.text = QStringLiteral("<i>No connection</i>");
        if (buttons > 0) {
            content.buttons.push_back(dialogButton(
                style.accent, [this] { journal.push_back("ok"); }, QStringLiteral("Ok")));
        }
        if (buttons > 1) {
            content.buttons.push_back(dialogButton(
                style.cancel, [this] { journal.push_back("cancel"); }, QStringLiteral("Cancel")));
        }
        // Left unset otherwise, in which case the corner control closes the dialog by itself.
        if (withCloseAction) {
            content.onCloseControl = [this] { journal.push_back("close action"); };
        }
        QPointer<AlertDialog> dialog = new AlertDialog(&window, style, std::move(content));
        QObject::connect(dialog, &AlertDialog::closed, [this] { journal.push_back("closed"); });
        dialog->open();
        return dialog;
    }

    // Finds the first button by its visible text and gives nullptr if there is none, so callers
    // check the result before clicking.
    static QPushButton* button(AlertDialog* dialog, const QString& text) {
        for (auto* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }
};

TEST(AlertDialogTest, ButtonsRunOnlyTheirActionAndShareTheRow) {
    AlertFixture f;
    auto dialog = f.open(false);
    auto* ok = AlertFixture::button(dialog, QStringLiteral("Ok"));
    auto* cancel = AlertFixture::button(dialog, QStringLiteral("Cancel"));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->height(), 40);
    EXPECT_EQ(ok->width(), cancel->width());
    EXPECT_LT(ok->x(), cancel->x()) << "OK before Cancel";
    QTest::mouseClick(ok, Qt::LeftButton);
    // This click depends on the first one having left the dialog open. Neither action closes it,
    // so "closed" must be missing from the journal.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"ok", "cancel"}));
    EXPECT_TRUE(dialog->isVisible()) << "closing is up to the action";
}

TEST(AlertDialogTest, CornerControlAndTapBeside) {
    struct Case {
        const char* name;
        bool withCloseAction;
        bool tapBeside;
        std::vector<std::string> expected;
        bool staysOpen;
    };
    // The third row gives the corner control an action and taps beside the card instead: the tap
    // has to close the dialog without running that action.
    const std::vector<Case> cases = {
        {"corner control without an action closes", false, false, {"closed"}, false},
        {"corner control runs its action and stays open", true, false, {"close action"}, true},
        {"a tap beside closes without any action", true, true, {"closed"}, false},
    };
    for (const auto& c : cases) {
        AlertFixture f;
        auto dialog = f.open(c.withCloseAction);
        if (c.tapBeside) {
            // The point (5, 5) is inside the dialog but outside the card, which keeps at least 40
            // pixels from the left edge and 24 from the top.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            auto* corner = dialog->findChild<QPushButton*>(QStringLiteral("alertClose"));
            ASSERT_NE(corner, nullptr);
            QTest::mouseClick(corner, Qt::LeftButton);
        }
        // Compared before events are drained, so closed must have been emitted by the time the
        // click returns.
        EXPECT_EQ(f.journal, c.expected) << c.name;
        // The deletion may wait for the event loop, so the pointer is looked at only after the
        // loop has turned.
        testsupport::drainEvents();
        EXPECT_EQ(!dialog.isNull(), c.staysOpen) << c.name;
    }
}

TEST(AlertDialogTest, TapOnTheCardKeepsItOpen) {
    AlertFixture f;
    auto dialog = f.open(false);
    // The click goes to the dialog itself, as in the tap beside the card. Only the position
    // differs, so the dialog has to tell the two apart by the card's rectangle.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().center());
    EXPECT_TRUE(f.journal.empty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST(AlertDialogTest, CardStaysWithinTheMarginsOfTheWindow) {
    // In the smallest window, 300 by 200, the card must keep within 40 to 260 across and 24 to 176
    // down. QRect::right() is left plus width minus one, so a card of width 220 at 40 ends at 259.
    for (const QSize size : {QSize(800, 600), QSize(360, 550), QSize(300, 200)}) {
        AlertFixture f;
        // The fixture has already shown the window at 800 by 600, so the size is set before open()
        // for the card to be placed in the window under test.
        f.window.resize(size);
        auto dialog = f.open(false);
        const QRect card = dialog->card()->geometry();
        EXPECT_GE(card.left(), 40) << size.width();
        EXPECT_LE(card.right(), size.width() - 40) << size.width();
        EXPECT_GE(card.top(), 24) << size.height();
        EXPECT_LE(card.bottom(), size.height() - 24) << size.height();
        EXPECT_TRUE(dialog->card()->isVisible());
    }
}

TEST(AlertDialogTest, OpensWithoutANestedEventLoopAndShowsTextsPlain) {
    AlertFixture f;
    bool fired = false;
    // A probe: a zero timer fires as soon as an event loop turns, so a nested loop inside open()
    // would have set the flag by the time it returns.
    QTimer::singleShot(0, [&] { fired = true; });
    auto dialog = f.open(false);
    EXPECT_FALSE(fired) << "open() returned before the event loop turned";
    testsupport::drainEvents();
    EXPECT_TRUE(fired);
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("alertText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
}

TEST(AlertDialogTest, EntranceAnimatesOnlyWhenAnimationsAreOn) {
    AlertFixture f;
    // Must follow the fixture, whose constructor turns instant animations on.
    setInstantAnimations(false);
    auto animated = f.open(false);
    EXPECT_FALSE(animated->card()->isVisible()) << "the card is drawn scaled during the entrance";
    EXPECT_TRUE(QTest::qWaitFor([&] { return animated->card()->isVisible(); }, 5000));
    // Set before the second dialog opens, and it also leaves the global switch on instant for the
    // tests that follow.
    setInstantAnimations(true);
    auto instant = f.open(false);
    EXPECT_TRUE(instant->card()->isVisible());
}

} // namespace
