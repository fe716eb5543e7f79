// The small shared views: query highlighting in the safe text, the clickable text or icon,
// the copy icon and the centred message.
#include "call_pages_fixture.h"

#include "talvano/components/safe_tile_query_string.h"
#include "talvano/components/small_buttons.h"
#include "talvano/components/text_or_icon_with_action.h"

#include <QApplication>
#include <QClipboard>

#include <stdexcept>

namespace {

using callpages::CallPagesTest;
using talvano::SafeTileQueryString;

// Helpers and expected values below use this one character both to build the safe form and to
// strip it again.
const QChar zw(0x200B);

// The highlighted parts with the zero-width spaces taken out.
QStringList highlighted(const SafeTileQueryString& view) {
    // The highlight ranges are offsets into the safe text, so each part is cut there first and
    // cleaned afterwards; stripping the spaces first would shift every later offset.
    QStringList parts;
    for (const auto& [start, length] : view.highlights())
        parts << view.safeText().mid(start, length).remove(zw);
    return parts;
}

TEST(SafeTileQueryStringTest, SafeFormPutsOneSpaceBeforeEachClusterAndOneAtTheEnd) {
    struct Case {
        QString text;
        QString safe;
    };
    // Counting by code point would put a space between the letter and its accent; the expected
    // value below keeps them together.
    const QString accented = QStringLiteral("e\u0301"); // one cluster, two code points
    // A text of n clusters carries n + 1 spaces: "ab" gives three, and the empty text still gives
    // one. The emoji takes two QChars in UTF-16, which must stay side by side.
    const Case cases[] = {
        {QString(), QString(zw)},
        {QStringLiteral("ab"), QString(zw) + "a" + zw + "b" + zw},
        {accented + "x", QString(zw) + accented + zw + "x" + zw},
        {QStringLiteral("\U0001F600"), QString(zw) + QStringLiteral("\U0001F600") + zw},
    };
    for (const Case& c : cases)
        EXPECT_EQ(talvano::safeTileText(c.text), c.safe) << c.text.toStdString();
}

TEST(SafeTileQueryStringTest, QueryHighlightsEveryOccurrenceIgnoringCase) {
    struct Case {
        std::optional<QString> query;
        QString text;
        QStringList parts;
    };
    // Matches keep the case of the text, not of the query, so "an" in "Ivan Anton" yields "an" and
    // "An". They don't overlap either: "AA" in "aaaa" gives two parts, where a search moving on by
    // one character would give three.
    const Case cases[] = {
        {QStringLiteral("an"), QStringLiteral("Ivan Anton"), {"an", "An"}},
        {QStringLiteral("AA"), QStringLiteral("aaaa"), {"aa", "aa"}},
        {QStringLiteral("x"), QStringLiteral("Ivan"), {}},
        {QString(), QStringLiteral("Ivan"), {}},
        {std::nullopt, QStringLiteral("Ivan"), {}},
    };
    for (const Case& c : cases) {
        SafeTileQueryString view(c.query, c.text, Qt::black, talvano::Design::korvel, 400, 20);
        EXPECT_EQ(highlighted(view), c.parts) << c.text.toStdString();
        // Works on a copy because remove() edits in place. Whatever the query, the source text
        // must come back unchanged, case included.
        EXPECT_EQ(QString(view.safeText()).remove(zw), c.text);
    }
}

TEST(SafeTileQueryStringTest, SizeAppliesOnlyWithoutAQueryAndHighlightsAreRed) {
    // The parent's size of 11 differs from the 20 passed below, so the result shows which of the
    // two the view took.
    QWidget parent;
    QFont inherited = parent.font();
    inherited.setPointSizeF(11);
    parent.setFont(inherited);
    struct Case {
        std::optional<QString> query;
        qreal expectedSize;
    };
    // An engaged but empty query counts as no query and takes the size argument, 20. With "i" the
    // argument is ignored and the parent's 11 comes through.
    for (const Case& c : {Case{std::nullopt, 20}, Case{QString(), 20}, Case{QStringLiteral("i"), 11}}) {
        auto* view = new SafeTileQueryString(c.query, QStringLiteral("Ivan"), Qt::black,
                                             talvano::Design::korvel, 600, 20, &parent);
        EXPECT_EQ(view->textFont().pointSizeF(), c.expectedSize) << c.query.value_or("none").toStdString();
    }
    EXPECT_EQ(
        SafeTileQueryString(QStringLiteral("i"), "i", Qt::black, talvano::Design::korvel).highlightColor(),
        QColor::fromRgba(0xFFF86167));
    EXPECT_EQ(
        SafeTileQueryString(QStringLiteral("i"), "i", Qt::black, talvano::Design::velmor).highlightColor(),
        QColor::fromRgba(0xFFCD3C14));
}

TEST(CopyIconTest, CopiesTheRawText) {
    for (const QString& text : {QStringLiteral("Ivan Anton"), QString()}) {
        // Without this marker the empty case could pass on a clipboard that was already empty,
        // even if the click copied nothing.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        talvano::CopyIcon icon(text);
        icon.show();
        QTest::mouseClick(&icon, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), text);
    }
}

// Gives these tests the fixture's icon kit, container, window and journal count, which the plain
// tests above do without.
class SharedViewsTest : public CallPagesTest {};

TEST_F(SharedViewsTest, StaticTextMessagePicksItsIconByKind) {
    const auto& icons = kit().icons.x16();
    talvano::StaticTextMessage error(talvano::StaticTextMessage::Kind::error, "<b>Failed</b>", icons);
    talvano::StaticTextMessage info(talvano::StaticTextMessage::Kind::info, "Nothing", icons);
    EXPECT_EQ(error.picture(), icons.messageAttention());
    EXPECT_EQ(info.picture(), icons.messageInfo());
    EXPECT_EQ(error.text(), "<b>Failed</b>") << "plain text";
}

TEST_F(SharedViewsTest, TextOrIconNeedsOneOfThemAndPrefersTheText) {
    talvano::TextOrIconWithAction::Args none;
    none.callDetails = callpages::dial(QStringLiteral("301"));
    // Caught by hand because the message is checked as well as the type. If nothing is thrown,
    // FAIL() records it and leaves the test.
    try {
        talvano::TextOrIconWithAction view(*container, none);
        FAIL() << "made without text and icon";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Either text or icon must not be null");
    }
    // Starts from the same arguments, call details included, so only the text and icon differ from
    // the refused case.
    auto both = none;
    both.text = QStringLiteral("Ann");
    both.icon = kit().icons.x16().clock();
    talvano::TextOrIconWithAction view(*container, both);
    EXPECT_NE(view.body()->textView(), nullptr);
    EXPECT_EQ(view.body()->iconView(), nullptr);
}

TEST_F(SharedViewsTest, TapRunsTheActionElseCallsWithoutAScreen) {
    struct Case {
        const char* number;
        bool withAction;
        std::size_t placed;
    };
    // With an action, 301 runs it and places no call; without one, the same tap places exactly
    // one. 7001 without an action places none and must not open an alert either.
    for (const Case c : {Case{"301", true, 0}, Case{"301", false, 1}, Case{"7001", false, 0}}) {
        int actions = 0;
        talvano::TextOrIconWithAction::Args args;
        args.callDetails = callpages::dial(QString::fromLatin1(c.number));
        args.text = QStringLiteral("call");
        args.color = Qt::black;
        args.hoverColor = Qt::red;
        if (c.withAction)
            args.action = [&] { ++actions; };
        auto* view = new talvano::TextOrIconWithAction(*container, args, window.get());
        view->show();
        // Taken just before the click, so the difference counts this tap alone and not calls
        // journaled by earlier rounds.
        const std::size_t before = count("CallController.placeCallWithMedia");
        QTest::mouseClick(view, Qt::LeftButton);
        EXPECT_EQ(count("CallController.placeCallWithMedia") - before, c.placed) << c.number;
        EXPECT_EQ(actions, c.withAction ? 1 : 0);
        EXPECT_TRUE(window->findChildren<talvano::AlertDialog*>().isEmpty())
            << "a refused call shows nothing";
        // The window owns the view and would keep it into the next round. Deleting it here also
        // ends the action's reference to this round's counter.
        delete view;
    }
}

TEST_F(SharedViewsTest, HoverColourFollowsThePointer) {
    talvano::TextOrIconWithAction::Args args;
    args.callDetails = callpages::dial(QStringLiteral("301"));
    args.icon = kit().icons.x16().clock();
    args.color = Qt::black;
    args.hoverColor = Qt::red;
    // Destroyed at the end of the test, which takes it off the window's list of children, so the
    // window does not delete it again.
    talvano::TextOrIconWithAction view(*container, args, window.get());
    view.show();
    EXPECT_EQ(view.currentColor(), QColor(Qt::black));
    // Enter and leave are sent by hand, so the result does not depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&view, &enter);
    EXPECT_EQ(view.currentColor(), QColor(Qt::red));
    // Black and red are replaced while the pointer is inside: red stays until the leave event,
    // which then picks the new normal colour, blue.
    view.setColors(Qt::blue, Qt::green);
    EXPECT_EQ(view.currentColor(), QColor(Qt::red)) << "new colours wait for the next enter or leave";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.currentColor(), QColor(Qt::blue));
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
