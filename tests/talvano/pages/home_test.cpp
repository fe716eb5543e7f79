/*
 * Drives the home page through provider state, mouse, key and virtual clock input, and checks what
 * it shows, whom it calls and which app state it leaves. Most tests call showHome, change one
 * input, let the queued updates run and compare the result. Tables of cases either restart the
 * state for each row or run on one page, where a row starts from what the row before left. The
 * operator tests feed domain settings and tokens through the fixture's fetches and count alerts,
 * broker rebuilds and the ready flag. The last test needs no home page: it gives the details pane
 * a container of its own.
 */
#include "home_fixture.h"

#include "talvano/components/alert_dialog.h"
#include "talvano/exceptions/api_returned_zendra_exception.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/window_state_provider.h"
#include "talvano/pages/app_bar/glyph_button.h"
#include "talvano/pages/home/details_page.h"

#include <QElapsedTimer>
#include <QLabel>

namespace {

using namespace std::chrono_literals;
using hometest::HomeTest;
using talvano::HomePane;
using talvano::MenuKey;

// The panes of the page from top to bottom, each with its place.
std::vector<std::pair<QString, QRect>> column(talvano::Home& home) {
    // Null and hidden panes are left out, so the result also tells which panes exist. The order is
    // the one written here, not sorted by position; the caller has to compare the rectangles to
    // prove the stacking. Positions are relative to the home page.
    std::vector<std::pair<QString, QRect>> out;
    auto at = [&](const char* name, QWidget* w) {
        if (w && w->isVisible())
            out.emplace_back(QString::fromLatin1(name), QRect(w->mapTo(&home, QPoint(0, 0)), w->size()));
    };
    at("appBar", &home.appBar());
    at("operator", home.operatorPane());
    at("menu", &home.menu());
    at("search", home.searchPane());
    at("list", home.listPane());
    at("activeCalls", home.activeCallsPane());
    at("rule", &home.rule());
    at("dialer", home.dialerPane());
    return out;
}

// Walks the visible panes downwards and requires that they fill the page without gap or overlap,
// for each mix of user and campaign. A campaign alone does not bring up the operator area; for an
// operator it swaps the control pane for the campaign panel.
TEST_F(HomeTest, PanesStackInOrderWithoutOverlapAndTheOperatorAreaFollowsUserAndCampaign) {
    const struct {
        const char* name;
        bool isOperator;
        bool campaign;
        std::optional<HomePane> operatorPane;
    } cases[] = {
        {"user", false, false, std::nullopt},
        {"user with a campaign", false, true, std::nullopt},
        {"operator", true, false, HomePane::operatorControl},
        {"operator in a campaign", true, true, HomePane::campaignPanel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // The window of the previous row has to go before showHome overwrites the pointer. In the
        // first row it is still null.
        delete window;
        showHome(c.isOperator);
        if (c.campaign) {
            // The campaign starts with the page already on screen, so the page has to react to the
            // change and not just read it when built.
            app().startNewCampaign(talvano::Campaign{7, QStringLiteral("Spring")});
            settle();
        }
        if (c.operatorPane) {
            ASSERT_NE(neutral(home->operatorPane()), nullptr);
            EXPECT_EQ(neutral(home->operatorPane())->pane(), *c.operatorPane);
        } else {
            EXPECT_EQ(home->operatorPane(), nullptr);
        }
        const auto panes = column(*home);
        QStringList names;
        for (const auto& [name, rect] : panes)
            names << name;
        QStringList expected{"appBar", "menu", "search", "list", "activeCalls", "rule", "dialer"};
        // Index 1 is the place between the app bar and the menu.
        if (c.operatorPane)
            expected.insert(1, QStringLiteral("operator"));
        EXPECT_EQ(names, expected);
        int bottom = 0;
        for (const auto& [name, rect] : panes) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(rect.top(), bottom) << "each pane starts where the one above ends";
            EXPECT_GT(rect.height(), 0);
            // QRect::bottom() is the last row inside the rectangle, hence the one added. The app
            // bar covers rows 0 to 84, so the next pane must have its top at 85.
            bottom = rect.bottom() + 1;
        }
        EXPECT_EQ(bottom, home->height()) << "the dial pad ends at the window's bottom";
        EXPECT_EQ(panes.front().second, QRect(0, 0, 425, 85));
        EXPECT_EQ(home->rule().height(), 4);
        EXPECT_EQ(home->rule().palette().color(QPalette::Window), QColor(0xFF0068B4));
        EXPECT_EQ(home->dialerPane()->height(), 275);
        const QRect search(home->searchPane()->mapTo(home, QPoint(0, 0)), home->searchPane()->size());
        EXPECT_EQ(search.left(), 10);
        // QRect::right() is inclusive too: 425 - 10 - 1 = 414, which makes the search pane 405 px
        // wide, from 10 to 414.
        EXPECT_EQ(search.right(), 425 - 10 - 1) << "10 px side margins";
    }
}

// Each row opens a fresh page in its language, clicks the other icon and then its own. The second
// click is therefore a real switch even for contacts, which the page shows at the start.
TEST_F(HomeTest, EachMenuKeyShowsItsListInTheWindowsLanguage) {
    const struct {
        const char* lang;
        MenuKey key;
        HomePane pane;
        const char* text;
    } cases[] = {
        {"en", MenuKey::history, HomePane::history, "History"},
        {"en", MenuKey::contacts, HomePane::contacts, "Address book"},
        {"ru", MenuKey::history, HomePane::history, "История"},
        {"ru", MenuKey::contacts, HomePane::contacts, "Адресная книга"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.text);
        restart();
        delete window;
        showHome(false, QString::fromLatin1(c.lang));
        ASSERT_NE(neutral(home->listPane()), nullptr);
        EXPECT_EQ(neutral(home->listPane())->pane(), HomePane::contacts) << "contacts first";
        // Clicking the other list first, so that each case switches.
        auto& other = c.key == MenuKey::history ? home->menu().contactsIcon() : home->menu().historyIcon();
        // The icon under test; the one above is its counterpart, which must end up without a tint.
        auto& icon = c.key == MenuKey::history ? home->menu().historyIcon() : home->menu().contactsIcon();
        QTest::mouseClick(&other, Qt::LeftButton);
        settle();
        QTest::mouseClick(&icon, Qt::LeftButton);
        settle();
        EXPECT_EQ(container->read(talvano::menuKeyProvider), c.key);
        auto* shown = neutral(home->listPane());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->pane(), c.pane);
        // The expected texts hold Cyrillic, so they are read as UTF-8 and not as Latin-1 like the
        // language codes.
        EXPECT_EQ(shown->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(icon.tint(), QColor(0xFF33A6F3)) << "the selected icon";
        EXPECT_EQ(other.tint(), std::nullopt);
    }
}

// Covers the three ways a slot can stand: filled, filled but giving null, and left unset as for
// the search pane. The last two fall back to the neutral pane.
TEST_F(HomeTest, FilledSlotsReplaceTheNeutralPanes) {
    auto filled = paneSlots();
    QStringList made;
    auto labelled = [&made](const QString& name) {
        return [&made, name](platform::ProviderContainer&, QWidget* parent) -> QWidget* {
            made << name;
            return new QLabel(name, parent);
        };
    };
    filled.dialer = labelled(QStringLiteral("dialer"));
    filled.history = labelled(QStringLiteral("history"));
    filled.contacts = [](platform::ProviderContainer&, QWidget*) -> QWidget* { return nullptr; };
    // Must come before showHome, which hands the slots to the container when it builds it.
    filledSlots = filled;
    showHome();
    // Only the dial pad has been made so far. The history slot is filled as well, but its widget
    // is not built until that list is chosen.
    EXPECT_EQ(made, QStringList{"dialer"});
    EXPECT_NE(dynamic_cast<QLabel*>(home->dialerPane()), nullptr);
    ASSERT_NE(neutral(home->listPane()), nullptr) << "a slot that gives nothing keeps the neutral pane";
    container->notifier(talvano::menuKeyProvider).setState(MenuKey::history);
    settle();
    // The cast is sound because the history slot above makes a QLabel.
    EXPECT_EQ(static_cast<QLabel*>(home->listPane())->text(), "history");
    EXPECT_EQ(neutral(home->searchPane())->text(), "Number search");
}

// The pad shrinks from 275 to 120 px, and the 155 px go to the panes above, so its lower edge
// stays at the bottom of the page. The tooltip and glyph name what the next click will do, not the
// present state.
TEST_F(HomeTest, KeypadToggleSwitchesTheDialPadHeightAndItsTooltip) {
    showHome();
    auto& keypad = home->menu().keypadButton();
    ASSERT_TRUE(container->read(talvano::dialpadVisibilityProvider));
    EXPECT_EQ(keypad.toolTip(), "Hide keyboard");
    EXPECT_EQ(keypad.glyph(), talvano::Glyph::keyboardHide);
    QTest::mouseClick(&keypad, Qt::LeftButton);
    settle();
    EXPECT_FALSE(container->read(talvano::dialpadVisibilityProvider));
    EXPECT_EQ(home->dialerPane()->height(), 120);
    EXPECT_EQ(keypad.toolTip(), "Show keyboard");
    EXPECT_EQ(keypad.glyph(), talvano::Glyph::keyboard);
    EXPECT_EQ(column(*home).back().second.bottom() + 1, home->height()) << "the list takes the freed height";
    QTest::mouseClick(&keypad, Qt::LeftButton);
    settle();
    EXPECT_EQ(home->dialerPane()->height(), 275);
}

// The same button serves both lists: what it reloads depends on the menu key at the time of the
// click. The slots only note their names, so the order in the list is the order of the clicks.
TEST_F(HomeTest, RefreshReloadsTheShownList) {
    showHome();
    QTest::mouseClick(&home->menu().refreshButton(), Qt::LeftButton);
    container->notifier(talvano::menuKeyProvider).setState(MenuKey::history);
    settle();
    QTest::mouseClick(&home->menu().refreshButton(), Qt::LeftButton);
    // No settle is needed after the second click, as the slot runs within it.
    EXPECT_EQ(refreshed, (QStringList{"contacts", "history"}));
}

// The window resized here is the separate one behind the controller, not the fixture's. It stays
// at 425 px while the details width is 0, and otherwise goes to 1225 px when the pane opens and
// back to 425 px when it closes.
TEST_F(HomeTest, PaneToggleFlipsTheDetailsPaneAndResizesTheWindowOnlyWithAKnownWidth) {
    QWidget mainWindow;
    platform::WindowController controller(mainWindow, 0);
    controller.setSize(QSize(425, 700));
    controller.show();
    // The controller goes in as an extra override, because overrides are fixed once showHome has
    // built the container.
    showHome(false, QStringLiteral("en"),
             {talvano::mainWindowControllerProvider.overrideWithValue(&controller)});
    settle(); // the home geometry after the first frame
    ASSERT_EQ(container->read(talvano::detailsWidthProvider), 1225.0);
    container->notifier(talvano::detailsWidthProvider).setState(0.0); // before the home geometry was set
    auto& toggle = home->menu().paneToggle();
    // The rows depend on their order, since each click flips the state the last one left. The pane
    // starts hidden: the first click leaves it shown, the second hides it, and the same pair
    // follows with a known width.
    const struct {
        double detailsWidth;
        bool hiddenAfter;
        int windowWidth;
        talvano::Glyph glyph;
        QColor colour;
        const char* tooltip;
    } steps[] = {
        {0.0, false, 425, talvano::Glyph::arrowLeft, QColor(0xFF0068B4), "Close right panel"},
        {0.0, true, 425, talvano::Glyph::arrowRight, QColor(0xFFAAAAAA), "Open right panel"},
        {1225.0, false, 1225, talvano::Glyph::arrowLeft, QColor(0xFF0068B4), "Close right panel"},
        {1225.0, true, 425, talvano::Glyph::arrowRight, QColor(0xFFAAAAAA), "Open right panel"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.tooltip);
        // Set before the click, since the click decides on the resize from this width.
        container->notifier(talvano::detailsWidthProvider).setState(s.detailsWidth);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        settle();
        EXPECT_EQ(container->read(talvano::isDetailsPanelHidden), s.hiddenAfter);
        EXPECT_EQ(controller.size().width(), s.windowWidth);
        EXPECT_EQ(toggle.glyph(), s.glyph);
        EXPECT_EQ(toggle.color(), s.colour);
        EXPECT_EQ(toggle.toolTip(), s.tooltip);
    }
    controller.setFullScreen(true);
    settle();
    ASSERT_TRUE(container->read(talvano::windowStateProvider).isFullscreen);
    EXPECT_FALSE(toggle.isVisible()) << "no pane toggle in full screen";
    controller.setFullScreen(false);
    settle();
    EXPECT_TRUE(toggle.isVisible());
}

// Feeds both counts through the fixture's providers and checks the badge, the queue number and its
// colour. The last row goes back to zero after higher counts, so the badge has to disappear again
// and the queue has to regain its first colour.
TEST_F(HomeTest, MissedCallsBadgeAndOperatorQueue) {
    showHome(true);
    auto& menu = home->menu();
    EXPECT_TRUE(menu.queueBlock().isVisible());
    const struct {
        int missed;
        bool badge;
        int queue;
        QColor colour;
    } cases[] = {
        {0, false, 0, QColor(0xFF69E0A0)},
        {3, true, 1, QColor(0xFFF86167)},
        {12, true, 5, QColor(0xFFF86167)},
        {0, false, 0, QColor(0xFF69E0A0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missed);
        container->notifier(hometest::missedCallsCount).setState(c.missed);
        container->notifier(hometest::operatorQueueCount).setState(c.queue);
        settle();
        EXPECT_EQ(menu.missedCallsBadge().isVisible(), c.badge);
        if (c.badge) {
            EXPECT_EQ(menu.missedCallsBadge().text(), QString::number(c.missed));
            // The badge is compared with the icon by their centres, so its exact offset and size
            // may change without breaking the test. A smaller y is higher up.
            const QRect icon = menu.historyIcon().geometry();
            EXPECT_GT(menu.missedCallsBadge().geometry().center().x(), icon.center().x())
                << "at the icon's end";
            EXPECT_LT(menu.missedCallsBadge().geometry().center().y(), icon.center().y())
                << "above its middle";
        }
        EXPECT_EQ(menu.queueValue().text(), QString::number(c.queue));
        // QColor::name() gives the lower-case form without alpha, such as #f86167, so the style
        // sheet has to spell the colour that way.
        EXPECT_TRUE(menu.queueValue().styleSheet().contains(c.colour.name()));
    }
    // The badge slides down into its place when it appears, and only then.
    container->notifier(hometest::missedCallsCount).setState(2);
    settle();
    // Read while the slide is still under way, so it must lie above the final place. The wait that
    // follows gives the slide time to end.
    const int arriving = menu.missedCallsBadge().y();
    QTest::qWait(400);
    const int placed = menu.missedCallsBadge().y();
    EXPECT_LT(arriving, placed);
    container->notifier(hometest::missedCallsCount).setState(4);
    settle();
    // Going from 2 to 4 keeps the badge visible throughout. A restarted slide would show here as a
    // smaller y.
    EXPECT_EQ(menu.missedCallsBadge().y(), placed) << "a new count does not slide again";
    restart();
    delete window;
    showHome(false);
    EXPECT_FALSE(home->menu().queueBlock().isVisible()) << "only operators see the queue";
}

// Runs on the virtual clock with an away time of 10 s. Going online starts the timer, and the
// movement at 8 s restarts it and takes a lock for one second. The movement at 8.5 s falls within
// the lock and must change nothing. The user is thus still online at 17.5 s and busy at 18 s; had
// the second movement counted, that would have come at 18.5 s.
TEST_F(HomeTest, PointerMovementRestartsTheAwayTimerAtMostOnceASecond) {
    showHome();
    // Set before the presence, because going online starts the timer with this length.
    container->read(talvano::settingsProvider)->setAwaySecs(10);
    setPresence(QStringLiteral("Online"));
    clock().advance(8s);
    moveOver(home->listPane());
    EXPECT_TRUE(appState().stateCheckLock);
    clock().advance(500ms);
    moveOver(home->dialerPane()); // within the lock: does not restart the timer
    clock().advance(9s);
    EXPECT_EQ(shownPresence(), "Online") << "9.5 s after the restart";
    clock().advance(500ms);
    EXPECT_EQ(shownPresence(), "busy") << "10 s after the first movement, not the second";

    // The app bar is not part of the activity area.
    setPresence(QStringLiteral("Online"));
    // 2 s and then 8 s make up the full 10 s since going online. Had the movement over the app bar
    // restarted the timer, the presence would still be Online at the end.
    clock().advance(2s);
    moveOver(&home->appBar());
    EXPECT_FALSE(appState().stateCheckLock);
    clock().advance(8s);
    EXPECT_EQ(shownPresence(), "busy");
}

// A movement brings an operator back online only when all three hold: the presence is op_away, the
// ready flag is set and do not disturb is off. Each other row breaks one of these conditions and
// must keep its presence.
TEST_F(HomeTest, PointerMovementTurnsReadyAwayOperatorsOnlineUnlessDoNotDisturb) {
    const struct {
        const char* name;
        const char* presence;
        bool ready;
        bool doNotDisturb;
        const char* after;
    } cases[] = {
        {"away and ready", "op_away", true, false, "Online"},
        {"away, not ready", "op_away", false, false, "op_away"},
        {"away, ready, do not disturb", "op_away", true, true, "op_away"},
        {"busy after the away timer", "busy", true, false, "busy"},
        {"on a break", "op_break", true, false, "op_break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        delete window;
        showHome();
        app().readyToRecieveCalls(c.ready);
        container->notifier(talvano::doNotDisturbProvider).setState(c.doNotDisturb);
        setPresence(QString::fromLatin1(c.presence));
        // The event is sent directly and handled before the call returns, so the result can be
        // checked without settling.
        moveOver(home->listPane());
        EXPECT_EQ(shownPresence(), c.after);
        EXPECT_TRUE(appState().stateCheckLock) << "every handled movement takes the lock";
        // The lock lasts one second of virtual time, after which a further movement would be
        // handled again.
        clock().advance(1s);
        EXPECT_FALSE(appState().stateCheckLock);
    }
}

// Keys are sent to the dial area itself. Qt passes a key event that a widget does not accept on to
// its parent, so the recorder in the window shows which keys the dial area let through. One list
// gathers them over the whole test, and each check names the full history.
TEST_F(HomeTest, EnterAndEscapeInTheDialArea) {
    showHome();
    // Gives the directory a user for extension 101, which the call further down looks up.
    directory->users.push_back(apptest::domainUser(21, QStringLiteral("Bob"), QStringLiteral("demo.example"),
                                                   QStringLiteral("101")));
    home->dialArea().setFocus();
    ASSERT_TRUE(home->dialArea().hasFocus());

    // Empty number: the info alert, and the key goes on to the window.
    QTest::keyClick(&home->dialArea(), Qt::Key_Return);
    settle();
    const auto alerts = window->findChildren<talvano::AlertDialog*>();
    // Exactly one alert: the key press must not be handled twice on its way up to the window.
    ASSERT_EQ(alerts.size(), 1);
    const auto labels = alerts.front()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == "Number cannot be empty"; }));
    EXPECT_EQ(window->keys, QList<int>{Qt::Key_Return});
    EXPECT_TRUE(entriesOf("CallController.placeCallWithMedia").empty());
    alerts.front()->close();
    settle();

    // A typed extension: an audio call to it, the number cleared, the key taken.
    home->dialArea().setFocus();
    container->notifier(talvano::dialNumberProvider).setState(QStringLiteral("101"));
    QTest::keyClick(&home->dialArea(), Qt::Key_Return);
    const auto placed = entriesOf("CallController.placeCallWithMedia");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]["args"]["uri"], "sip:101@demo.example");
    EXPECT_EQ(placed[0]["args"]["media"].size(), 1u) << "audio only";
    EXPECT_EQ(directory->searched, QStringList{"101|demo.example"});
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "");
    // The list has not grown since the first press, which shows that this Return was accepted in
    // the dial area.
    EXPECT_EQ(window->keys, QList<int>{Qt::Key_Return}) << "handled here";

    // Escape clears the number and goes on to the window (to hang up there).
    container->notifier(talvano::dialNumberProvider).setState(QStringLiteral("55"));
    QTest::keyClick(&home->dialArea(), Qt::Key_Escape);
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "");
    EXPECT_EQ(window->keys, (QList<int>{Qt::Key_Return, Qt::Key_Escape}));

    // The numeric pad's Enter and other keys are not the dial area's.
    container->notifier(talvano::dialNumberProvider).setState(QStringLiteral("77"));
    // Qt has separate codes for the two keys: Key_Enter is the one on the numeric pad, Key_Return
    // the main one. Here 77 stays in place and the number of calls stays at one.
    QTest::keyClick(&home->dialArea(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&home->dialArea(), Qt::Key_A);
    EXPECT_EQ(container->read(talvano::dialNumberProvider), "77");
    EXPECT_EQ(entriesOf("CallController.placeCallWithMedia").size(), 1u);
    EXPECT_EQ(window->keys, (QList<int>{Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter, Qt::Key_A}));
}

// Counts going 3, 5, 0, 0 may cause just two writes. The step from 3 to 5 must not start the blink
// anew, and the second 0 must not stop it again. With instant animations the start writes its end
// value 1.0 at once, so the list stays short enough to compare whole.
TEST_F(HomeTest, UnreadChatsStartTheBlinkOnceAndStopItOnce) {
    showHome();
    std::vector<std::optional<double>> written;
    auto writes = container->listen(
        talvano::unreadMessagesAnimationProvider,
        [&](const std::optional<double>&, const std::optional<double>& v) { written.push_back(v); });
    EXPECT_FALSE(home->isAnimating());
    const struct {
        int count;
        bool animating;
    } steps[] = {{3, true}, {5, true}, {0, false}, {0, false}};
    for (const auto& s : steps) {
        container->notifier(hometest::unreadChatsCount).setState(s.count);
        // Checked without settling, as the change reaches the page within setState.
        EXPECT_EQ(home->isAnimating(), s.animating) << s.count;
    }
    EXPECT_EQ(written, (std::vector<std::optional<double>>{1.0, 0.0})) << "started once, stopped once";
}

// Needs the real animation, so the instant mode is switched off before the page is built. It uses
// wall-clock time, unlike the away timer tests, and therefore checks bounds rather than exact tick
// times.
TEST_F(HomeTest, TheRunningBlinkTicksAtAModerateRateAndRestsWhileTheWindowIsHidden) {
    talvano::setInstantAnimations(false);
    showHome();
    struct Write {
        qint64 at;
        double value;
    };
    std::vector<Write> writes;
    QElapsedTimer clock;
    clock.start();
    auto listening = container->listen(talvano::unreadMessagesAnimationProvider,
                                       [&](const std::optional<double>&, const std::optional<double>& v) {
                                           // A write without a value is kept as -1, which then
                                           // fails the check for the range 0 to 1.
                                           writes.push_back({clock.elapsed(), v.value_or(-1.0)});
                                       });
    container->notifier(hometest::unreadChatsCount).setState(2);
    QTest::qWait(600);
    ASSERT_GE(writes.size(), 3u) << "the blink runs";
    // The display's rate would tick every 16 ms. The mean gap is what counts: a timer keeps its schedule, so a
    // tick a loaded machine delays is followed by one that comes sooner.
    const double meanGap = static_cast<double>(writes.back().at - writes.front().at) / double(writes.size() - 1);
    // The mean is the time from first to last write divided by the gaps between them: 7 writes
    // over 300 ms have 6 gaps of 50 ms, which passes.
    EXPECT_GE(meanGap, 40.0) << writes.size() << " ticks";
    for (const auto& w : writes) {
        EXPECT_TRUE(w.value >= 0.0 && w.value <= 1.0) << w.value;
    }
    EXPECT_GT(writes.back().value, writes.front().value) << "it brightens over its first half";

    window->hide();
    settle();
    // Taken after settling, so that a tick already queued when the window was hidden is not
    // counted against the pause.
    const auto hiddenAt = writes.size();
    QTest::qWait(300);
    EXPECT_EQ(writes.size(), hiddenAt) << "no ticks while hidden";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(200);
    EXPECT_GT(writes.size(), hiddenAt) << "shown again, it goes on";

    container->notifier(hometest::unreadChatsCount).setState(0);
    // Counted straight after the stop, so the closing write of 0.0 is already included and a later
    // tick would show up as growth.
    const auto stoppedAt = writes.size();
    QTest::qWait(200);
    ASSERT_EQ(writes.size(), stoppedAt);
    EXPECT_EQ(writes.back().value, 0.0);
    // The animation mode is not tied to the page or container, so it is put back by hand.
    talvano::setInstantAnimations(true);
}

// The page changes no route itself; it calls the navigation callback, which the fixture records.
// Signing in with a null session is the sign-out.
TEST_F(HomeTest, SignOutGoesToTheSignInPageAndTheSettingsButtonToTheSettings) {
    showHome();
    QTest::mouseClick(&home->appBar().settingsButton(), Qt::LeftButton);
    EXPECT_EQ(navigations, QStringList{"/settings"});
    EXPECT_EQ(home->appBar().settingsButton().toolTip(), "Open side menu");
    signIn(nullptr);
    settle();
    EXPECT_EQ(navigations, (QStringList{"/settings", "/login"}));
}

// Fills only the fields the card checks depend on. Type 1 stands for the card alone and type 2 for
// the card with the bus; the tables use 0 for no card, and 3 and 5 as unknown types.
pbxrest::DomainSettings cardSettings(std::int64_t type, const char* cardUrl, const char* zendraUrl,
                                     const char* rabbitUrl) {
    pbxrest::DomainSettings s;
    s.domainName = QStringLiteral("demo.example");
    s.s112Type = type;
    s.s112Url = QString::fromLatin1(cardUrl);
    s.zendraUrl = QString::fromLatin1(zendraUrl);
    s.rabbitUrl = QString::fromLatin1(rabbitUrl);
    return s;
}

pbxrest::SuccessfulAuthResponse tokenAnswer(const char* token) {
    pbxrest::SuccessfulAuthResponse answer;
    answer.accessToken = QString::fromLatin1(token);
    answer.tokenType = QStringLiteral("bearer");
    return answer;
}

// Searched for within the captured output, so other lines printed during the fetch do no harm.
const std::string brokerLine = "amqpdbgr trying to CREATE with clean connections...\n";

// Each row ends in one of three ways: an alert that also makes the operator ready, a broker
// rebuild, or nothing. Type 2 needs the card, ESB and rabbit URLs, type 1 only the card's, and the
// types without a known card are passed over.
TEST_F(HomeTest, DomainSettingsOfAnOperatorEndInOneCardAlertOrABrokerRebuild) {
    const struct {
        const char* name;
        std::int64_t type;
        const char* cardUrl;
        const char* zendraUrl;
        const char* rabbitUrl;
        const char* alert; // each makes the operator ready for calls
        bool rebuilt;
    } cases[] = {
        {"bus without rabbit URL", 2, "https://card", "https://esb", "",
         "Error loading card|Rabbit URL was not set in domain settings", false},
        {"bus without ESB URL", 2, "https://card", "", "amqps://bus",
         "Error loading card|Korvel ESB URL was not set in domain settings", false},
        {"bus without card URL", 2, "", "https://esb", "amqps://bus",
         "Error loading card|Card URL was not set in domain settings", false},
        {"card without card URL", 1, "", "", "", "Error loading card|Card URL was not set in domain settings",
         false},
        {"card without ESB and bus", 1, "https://card", "", "", nullptr, true},
        {"bus complete", 2, "https://card", "https://esb", "amqps://bus", nullptr, true},
        {"no operator card", 0, "", "", "", nullptr, false},
        {"unknown card type", 3, "", "", "", nullptr, false},
    };
    showHome(true);
    // Clears whatever the first load brought up, so the first row sees its own alerts only.
    takeAlerts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, so that a true flag afterwards can only come from this fetch.
        app().readyToRecieveCalls(false);
        brokerRebuilds = 0;
        testing::internal::CaptureStdout();
        // fetchSettings settles before it returns, so what the page prints in reaction falls
        // within the capture.
        fetchSettings(cardSettings(c.type, c.cardUrl, c.zendraUrl, c.rabbitUrl));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(takeAlerts(), c.alert ? QStringList{c.alert} : QStringList{});
        EXPECT_EQ(appState().readyForCalls, c.alert != nullptr);
        EXPECT_EQ(brokerRebuilds, c.rebuilt ? 1 : 0);
        EXPECT_EQ(out.find(brokerLine) != std::string::npos, c.rebuilt) << out;
    }
}

// After a failed fetch the page checks the last settings it received. The rows build on each
// other: complete settings rebuild the broker once on arrival and again at the next failure, and
// incomplete ones bring their alert both times. What a failure adds is the ready flag, even with
// no earlier settings.
TEST_F(HomeTest, ADomainSettingsFailureMakesTheOperatorReadyAndGoesOnWithTheEarlierSettings) {
    const auto failure = std::make_exception_ptr(std::runtime_error("settings unreachable"));
    // Set before showHome, so the very first load already fails and leaves no earlier settings for
    // the first row.
    settingsFetch.failure = failure;
    showHome(true);
    const struct {
        const char* name;
        std::optional<pbxrest::DomainSettings> settings; // none: the fetch fails
        const char* alert;
        int rebuilds;
        bool ready;
    } steps[] = {
        {"failure without earlier settings", std::nullopt, nullptr, 0, true},
        {"complete bus settings", cardSettings(2, "https://card", "https://esb", "amqps://bus"), nullptr, 1,
         false},
        {"failure with them", std::nullopt, nullptr, 1, true},
        {"bus without rabbit URL", cardSettings(2, "https://card", "https://esb", ""),
         "Error loading card|Rabbit URL was not set in domain settings", 0, true},
        {"failure with those", std::nullopt, "Error loading card|Rabbit URL was not set in domain settings",
         0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        app().readyToRecieveCalls(false);
        brokerRebuilds = 0;
        // A row without settings passes the failure instead, and the fetch then throws it.
        fetchSettings(step.settings, step.settings ? nullptr : failure);
        EXPECT_EQ(takeAlerts(), step.alert ? QStringList{step.alert} : QStringList{});
        EXPECT_EQ(brokerRebuilds, step.rebuilds);
        EXPECT_EQ(appState().readyForCalls, step.ready);
    }
}

// The token matters only with the bus card. There a refusal with a status code gets its own text,
// and another failure or an unusable token the general one. With the card alone a token has no
// effect, and with no known card or no settings the operator becomes ready without an alert.
TEST_F(HomeTest, TheTokenOfAnOperatorWithTheBusCardEndsInOneAlertWhenItFails) {
    const auto empty = tokenAnswer("");
    const auto good = tokenAnswer("eyJ-token");
    const auto denied = std::make_exception_ptr(talvano::ApiReturnedZendraException(401));
    const auto unreachable = std::make_exception_ptr(std::runtime_error("no route"));
    // All three URLs are present, so these settings raise no alert of their own and what is left
    // can only come from the token.
    const std::optional<pbxrest::DomainSettings> busCard =
        cardSettings(2, "https://card", "https://esb", "amqps://bus");
    const struct {
        const char* name;
        std::optional<pbxrest::DomainSettings> settings;
        std::optional<pbxrest::SuccessfulAuthResponse> token;
        std::exception_ptr failure;
        QString alert; // each makes the operator ready for calls
        bool ready;
    } cases[] = {
        {"an empty access token", busCard, empty, nullptr,
         "Error loading data|No token received from Korvel ESB", true},
        // Its refetch passes through loading with the empty token still held: one alert only.
        {"the empty token again", busCard, empty, nullptr,
         "Error loading data|No token received from Korvel ESB", true},
        {"refused by the service", busCard, std::nullopt, denied,
         "Error loading data|Error authenticating in Korvel ESB: status code 401", true},
        {"unreachable service", busCard, std::nullopt, unreachable,
         "Error loading data|No token received from Korvel ESB", true},
        {"a token", busCard, good, nullptr, {}, false},
        {"no token asked for", busCard, std::nullopt, nullptr, {}, false},
        {"card without the bus", cardSettings(1, "https://card", "", ""), empty, nullptr, {}, false},
        {"no operator card", cardSettings(0, "", "", ""), empty, nullptr, {}, true},
        {"unknown card type", cardSettings(5, "", "", ""), std::nullopt, denied, {}, true},
        {"no domain settings", std::nullopt, empty, nullptr, {}, true},
    };
    showHome(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings go first, and their alerts and ready flag are cleared before the token is
        // fetched. Otherwise the results of the two fetches could not be told apart.
        fetchSettings(c.settings);
        takeAlerts();
        app().readyToRecieveCalls(false);
        fetchToken(c.token, c.failure);
        EXPECT_EQ(takeAlerts(), c.alert.isEmpty() ? QStringList{} : QStringList{c.alert});
        EXPECT_EQ(appState().readyForCalls, c.ready);
    }
}

// Repeats settings and tokens that would alert, rebuild or set the flag for an operator. Nothing
// is reset inside the loop, so the checks at the end cover all the fetches together.
TEST_F(HomeTest, NoCardOrBrokerCheckRunsForOtherUsers) {
    showHome(false);
    app().readyToRecieveCalls(false);
    for (const auto& settings :
         {cardSettings(2, "https://card", "https://esb", ""), cardSettings(1, "", "", ""),
          cardSettings(2, "https://card", "https://esb", "amqps://bus")}) {
        fetchSettings(settings);
        fetchToken(tokenAnswer(""));
        fetchToken(std::nullopt, std::make_exception_ptr(talvano::ApiReturnedZendraException(401)));
    }
    fetchSettings(std::nullopt);
    fetchToken(tokenAnswer(""));
    EXPECT_EQ(takeAlerts(), QStringList{});
    EXPECT_EQ(brokerRebuilds, 0);
    EXPECT_FALSE(appState().readyForCalls);
}

// The alert comes later than the settings that cause it, and the page can be deleted in between.
// Then neither the alert nor the ready flag that goes with it may appear.
TEST_F(HomeTest, ACardAlertDueWhenThePageGoesIsDropped) {
    showHome(true);
    app().readyToRecieveCalls(false);
    // The page goes in the same turn as the settings arrive, before the alert is due.
    auto leave =
        container->listen(talvano::domainSettingsProvider, [this](const talvano::DomainSettingsValue& v) {
            // The listener is also told of states without data, such as loading, which must not
            // remove the page. The pointer check keeps a second arrival from deleting it twice.
            if (v.hasData() && home) {
                delete home;
                home = nullptr;
            }
        });
    fetchSettings(cardSettings(2, "https://card", "https://esb", ""));
    EXPECT_EQ(home, nullptr);
    // takeAlerts searches the window, which outlives the page, so the call is still valid here.
    EXPECT_EQ(takeAlerts(), QStringList{});
    EXPECT_FALSE(appState().readyForCalls);
}

// The pane borrows the view held in the provider by making it its child, and returns it to its
// former parent when another view, or none, is held. The last step shows the first label again
// after it was returned once.
TEST(DetailsPageTest, ShowsTheHeldViewOnBlackAndHandsItBack) {
    platform::NullLogger log;
    platform::VirtualTimerFactory timers(log);
    platform::ProviderContainer container(log, timers);
    QWidget owner;
    auto* first = new QLabel(QStringLiteral("first"), &owner);
    auto* second = new QLabel(QStringLiteral("second"), &owner);
    auto page = std::make_unique<talvano::DetailsPage>(container);
    page->resize(800, 600);
    page->show();
    EXPECT_EQ(page->view(), nullptr);
    EXPECT_EQ(page->grab().toImage().pixelColor(400, 300), QColor(Qt::black)) << "plain black";

    const struct {
        QWidget* held;
        QWidget* shown;
    } steps[] = {{first, first}, {second, second}, {nullptr, nullptr}, {first, first}};
    for (const auto& s : steps) {
        container.notifier(talvano::detailsProvider).setState(QPointer<QObject>(s.held));
        QCoreApplication::processEvents();
        EXPECT_EQ(page->view(), s.shown);
        for (QWidget* view : {first, second}) {
            // Compares two truths, so it fails both when the shown view is missing from the pane
            // and when another one was left in it. In the null step neither label may be there.
            EXPECT_EQ(view->parentWidget() == page.get(), view == s.shown)
                << view->objectName().toStdString() << ": only the shown view is in the pane";
        }
        if (s.shown) {
            EXPECT_EQ(s.shown->geometry(), page->rect()) << "it fills the pane";
        }
    }
    // The first label is on show at this point. A Qt widget deletes its children with itself, so
    // the pane has to give the label back before it goes, or the next line would read a deleted
    // object.
    page.reset();
    EXPECT_EQ(first->parentWidget(), &owner) << "the pane going hands the view back";
    EXPECT_EQ(second->parentWidget(), &owner);
}

} // namespace
