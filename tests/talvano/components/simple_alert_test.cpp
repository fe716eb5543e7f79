// The application's alerts on the dialog kit: which buttons, what each runs, the corner
// control with and without closeFun, pictures by kind, and the text-field dialog.
#include "talvano/components/animations.h"
#include "talvano/components/simple_alert.h"
#include "talvano/icons/icon_storage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace talvano;

namespace {

// One parent window with the texts and icons an alert needs. The dialog is looked up in the window
// on each call instead of being stored, so dialog() turns null once it is deleted. The button
// helpers dereference it and may be used only while an alert is open.
struct SimpleAlertFixture {
    SimpleAlertFixture() {
        setInstantAnimations(true);
        icons.setDesign();
        window.resize(900, 700);
        window.show();
    }
    // The kit holds pointers to the fixture's texts and icons, so it must not be used after the
    // fixture is gone.
    AlertKit kit() const { return AlertKit{&texts, &icons.x16(), AlertStyle::of(Design::korvel)}; }
    AlertDialog* dialog() const { return window.findChild<AlertDialog*>(); }
    QStringList buttonTexts() const {
        QStringList out;
        for (auto* b : dialog()->card()->findChildren<QPushButton*>()) {
            // The corner control is a QPushButton too and is left out by its object name, so the
            // list holds only the buttons of the row.
            if (b->objectName() != QLatin1String("alertClose"))
                out << b->text();
        }
        return out;
    }
    QPushButton* button(const QString& text) const {
        for (auto* b : dialog()->card()->findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // Runs the event loop for up to two seconds, because the dialog may be deleted only after the
    // click has returned. It ends as soon as no dialog is found.
    bool goneAfterEvents() const {
        return QTest::qWaitFor([this] { return dialog() == nullptr; }, 2000);
    }
    QWidget window;
    TalvanoLocalizations texts;
    IconStorage icons;
    QStringList journal;
};

} // namespace

TEST(SimpleAlert, ButtonsFollowTheirOptionsAndRunTheirActionsOnce) {
    struct Case {
        bool onOk;
        bool cancelButton;
        bool closeFun;
        QStringList buttons;
    };
    // The buttons depend on onOk and cancelButton alone: in the fourth row closeFun is set and the
    // row of buttons stays empty.
    const Case cases[] = {
        {true, true, true, {"Ok", "Cancel"}},
        {true, false, false, {"Ok"}},
        {false, true, false, {"Cancel"}},
        {false, false, true, {}},
        {false, false, false, {}},
    };
    for (const Case& c : cases) {
        // A new fixture for each row, so that the journal starts empty and dialog() cannot find
        // the alert of the row before.
        SimpleAlertFixture f;
        SimpleAlertOptions options;
        options.cancelButton = c.cancelButton;
        if (c.onOk)
            options.onOk = [&f] { f.journal << "ok"; };
        if (c.closeFun)
            options.closeFun = [&f] { f.journal << "closeFun"; };
        simpleAlert(&f.window, f.kit(), AlertType::info, QStringLiteral("Title"), QStringLiteral("Text"),
                    options);
        ASSERT_NE(f.dialog(), nullptr) << "shown at once, without waiting for it to close";
        EXPECT_EQ(f.buttonTexts(), c.buttons);
        if (c.onOk) {
            QTest::mouseClick(f.button(QStringLiteral("Ok")), Qt::LeftButton);
            // In the first row closeFun is set as well, so a journal of just "ok" shows that OK
            // closes the alert without running it.
            EXPECT_EQ(f.journal, QStringList{"ok"});
            EXPECT_TRUE(f.goneAfterEvents());
        } else if (c.cancelButton) {
            QTest::mouseClick(f.button(QStringLiteral("Cancel")), Qt::LeftButton);
            EXPECT_TRUE(f.journal.isEmpty()) << "no closeFun to run";
            EXPECT_TRUE(f.goneAfterEvents());
        }
    }
    // Cancel with a closeFun needs an alert of its own: the first row has the same options, but
    // its OK click has already closed that alert.
    SimpleAlertFixture f;
    SimpleAlertOptions options;
    options.cancelButton = true;
    options.onOk = [&f] { f.journal << "ok"; };
    options.closeFun = [&f] { f.journal << "closeFun"; };
    simpleAlert(&f.window, f.kit(), AlertType::error, QStringLiteral("T"), std::nullopt, options);
    QTest::mouseClick(f.button(QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_EQ(f.journal, QStringList{"closeFun"});
    EXPECT_TRUE(f.goneAfterEvents());
}

TEST(SimpleAlert, CornerControlRunsCloseFunAndStaysOpenElseCloses) {
    // With closeFun the corner control differs from Cancel: Cancel runs it and closes the alert,
    // while the corner control runs it and leaves the alert open.
    for (const bool withCloseFun : {true, false}) {
        SimpleAlertFixture f;
        SimpleAlertOptions options;
        if (withCloseFun)
            options.closeFun = [&f] { f.journal << "closeFun"; };
        simpleAlert(&f.window, f.kit(), AlertType::none, QStringLiteral("T"), QStringLiteral("x"), options);
        auto* corner = f.dialog()->findChild<QPushButton*>(QStringLiteral("alertClose"));
        ASSERT_NE(corner, nullptr);
        QTest::mouseClick(corner, Qt::LeftButton);
        if (withCloseFun) {
            EXPECT_EQ(f.journal, QStringList{"closeFun"});
            // Gives a pending deletion time to happen. Without the wait, the check below would
            // also pass for a dialog that is about to go.
            QTest::qWait(50);
            ASSERT_NE(f.dialog(), nullptr) << "closing is up to closeFun";
            EXPECT_TRUE(f.dialog()->isVisible());
        } else {
            EXPECT_TRUE(f.goneAfterEvents());
        }
    }
}

TEST(SimpleAlert, PictureByKindAndPlainTexts) {
    SimpleAlertFixture f;
    // Icons are compared by their raw path, so no picture has to be drawn. The kind none has no
    // icon, and the result is empty.
    EXPECT_EQ(getAlertImage(&f.icons.x16(), AlertType::error)->rawPath(),
              f.icons.x16().messageAttention().rawPath());
    EXPECT_EQ(getAlertImage(&f.icons.x16(), AlertType::info)->rawPath(),
              f.icons.x16().messageInfo().rawPath());
    EXPECT_FALSE(getAlertImage(&f.icons.x16(), AlertType::none));
    for (const AlertType type : {AlertType::error, AlertType::info, AlertType::none}) {
        SimpleAlertFixture g;
        simpleAlert(&g.window, g.kit(), type, QStringLiteral("<b>T</b>"), std::nullopt);
        // The picture label must exist for error and info and be absent for none, so both sides
        // are compared as booleans.
        EXPECT_EQ(g.dialog()->findChild<QLabel*>(QStringLiteral("alertPicture")) != nullptr,
                  type != AlertType::none);
        auto* title = g.dialog()->findChild<QLabel*>(QStringLiteral("alertTitle"));
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        // This would hold for rich text too, as text() returns the string that was set. The format
        // check above is what shows that the tags appear as characters.
        EXPECT_EQ(title->text(), "<b>T</b>");
        EXPECT_EQ(g.dialog()->findChild<QLabel*>(QStringLiteral("alertText")), nullptr)
            << "no text, no description";
    }
}

TEST(SimpleTextFieldAlert, ValidatesEveryChangeAndHandsTheTextOverOnlyThroughOnChange) {
    SimpleAlertFixture f;
    // Each way out of the dialog has its own record: seen for the text, first for the first
    // button, the journal for the extra button and closes for the corner control. A handler called
    // by mistake therefore shows up in the wrong one.
    QString seen;
    int first = 0;
    int closes = 0;
    auto* extra = dialogButton(
        Qt::gray, [&f] { f.journal << "extra"; }, QStringLiteral("Later"));
    // "Transfer" labels the first button, and the extra button follows it in the row. "Number"
    // names the field and comes back in the error for an empty text.
    simpleTextFieldAlert(
        QStringLiteral("Transfer"), &f.window, f.kit(), QStringLiteral("Transfer the call"),
        QStringLiteral("Number"), [&seen](const QString& text) { seen = text; }, [&first] { ++first; },
        [&closes] { ++closes; }, {extra}, QStringLiteral("A number or a login"));
    ASSERT_NE(f.dialog(), nullptr);
    EXPECT_EQ(f.buttonTexts(), (QStringList{"Transfer", "Later"}));
    EXPECT_EQ(f.dialog()->findChild<QLabel*>(QStringLiteral("alertPicture")), nullptr);
    auto* edit = f.dialog()->findChild<QLineEdit*>(QStringLiteral("alertTextEdit"));
    auto* error = f.dialog()->findChild<QLabel*>(QStringLiteral("alertTextError"));
    ASSERT_TRUE(edit && error);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(edit->width(), 550);
    // The field is empty from the start, yet no error shows: the check runs on a change, not on
    // opening. isVisibleTo() asks about the label's own state relative to the dialog.
    EXPECT_FALSE(error->isVisibleTo(f.dialog()));

    // Three keystrokes make three changes, "1", "10" and "101", and seen keeps the last.
    QTest::keyClicks(edit, QStringLiteral("101"));
    EXPECT_EQ(seen, "101");
    EXPECT_FALSE(error->isVisibleTo(f.dialog()));
    // Clearing is a change as well. The empty text is still handed over, so onChange has to cope
    // with a value that the field marks as an error.
    edit->clear();
    EXPECT_EQ(seen, "");
    EXPECT_TRUE(error->isVisibleTo(f.dialog()));
    EXPECT_EQ(error->text(), f.texts.emptyError(QStringLiteral("Number")));

    QTest::mouseClick(f.button(QStringLiteral("Transfer")), Qt::LeftButton);
    EXPECT_EQ(first, 1) << "the first button runs whatever the field holds";
    // Lets the event loop run, so that a dialog closed by the click would be gone before the
    // check.
    QTest::qWait(20);
    ASSERT_NE(f.dialog(), nullptr) << "and leaves the dialog open";
    QTest::mouseClick(f.button(QStringLiteral("Later")), Qt::LeftButton);
    EXPECT_EQ(f.journal, QStringList{"extra"});
    // The corner control can be found only because neither button closed the dialog. The single
    // close counted here also shows that the earlier clicks did not run the close handler.
    QTest::mouseClick(f.dialog()->findChild<QPushButton*>(QStringLiteral("alertClose")), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}
