/*
 * Checks platform::Router against small route tables whose pages are labels named after their
 * path, so a stack of pages can be compared as a list of strings. The fixture holds a router with
 * a sign-in group and a guarded group inside a frame. Its guards read signedIn and append to seen,
 * so a test sets the flag, navigates, and then compares outcome, location, pages and the recorded
 * navigations. Tests that need another table build a Router of their own. Pages that are left may
 * be destroyed later from the event loop, which is why they are followed through QPointer. Widgets
 * are created throughout, so a QApplication must exist before the tests run.
 */
#include "platform/router/router.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using platform::GuardDecision;
using platform::Navigation;
using platform::NavigationOutcome;
using platform::Route;
using platform::RouteGroup;
using platform::Router;
using platform::RouteTransition;

namespace {

// Captures the path by value, because the builder is stored in the route table and runs long after
// the argument is gone. The object name set here is what names() reads back.
platform::PageBuilder labelled(const QString& path) {
    return [path](Router&) {
        auto page = std::make_unique<QLabel>(path);
        page->setObjectName(path);
        return page;
    };
}

// With the defaults a route has no children, no name and no slide, so a test that needs one of
// these must ask for it. The path doubles as the page's object name through labelled().
Route route(const QString& path, std::vector<Route> children = {}, std::optional<QString> name = std::nullopt,
            RouteTransition transition = RouteTransition::none()) {
    return Route{path, std::move(name), labelled(path), transition, std::move(children)};
}

// The shell around the guarded group's pages. The router puts the pages into the inner stack that
// pageStack() hands out, while the view shows the frame itself.
class Frame : public platform::RouteShell {
public:
    Frame() {
        setObjectName(QStringLiteral("frame"));
        auto* layout = new QVBoxLayout(this);
        // Adding the stack to the layout makes the frame its Qt parent although it is a member
        // held by value. That is sound because members are destroyed before the QWidget base
        // deletes its children, and the stack takes itself off the parent's list as it goes.
        layout->addWidget(&_pages);
    }
    QStackedWidget& pageStack() override { return _pages; }

private:
    QStackedWidget _pages;
};

QStringList names(const std::vector<QWidget*>& pages) {
    QStringList out;
    for (QWidget* page : pages) {
        // A null entry becomes a visible "<gone>", so a bad page list fails as a readable mismatch
        // and does not crash the test.
        out << (page ? page->objectName() : QStringLiteral("<gone>"));
    }
    return out;
}

// A sign-in page alone and a guarded group in a frame: home, settings over it, sections over that.
struct Fixture {
    // The slide is given to settings and both of its sections, while login and home get none. The
    // guards capture this, so a fixture must stay at its address once built.
    explicit Fixture(RouteTransition slide = RouteTransition::none()) {
        std::vector<RouteGroup> groups;
        groups.push_back(RouteGroup{[this](const Navigation& n) {
                                        seen.push_back(n);
                                        // The mirror image of the guarded group's rule: signed in
                                        // there is nothing to do on the sign-in page, so the
                                        // router stays put; signed out it may be entered. Together
                                        // the two guards leave one reachable group for either
                                        // value of signedIn.
                                        return signedIn ? GuardDecision::stay() : GuardDecision::proceed();
                                    },
                                    nullptr,
                                    {route(QStringLiteral("/login"))}});
        groups.push_back(
            RouteGroup{[this](const Navigation& n) {
                           seen.push_back(n);
                           return signedIn ? GuardDecision::proceed()
                                           : GuardDecision::redirectTo(QStringLiteral("/login"));
                       },
                       [](Router&) { return std::make_unique<Frame>(); },
                       {route(QStringLiteral("/"), {route(QStringLiteral("/settings"),
                                                          {route(QStringLiteral("/settings/common"), {},
                                                                 QStringLiteral("settings-common"), slide),
                                                           route(QStringLiteral("/settings/audio"), {},
                                                                 QStringLiteral("settings-audio"), slide)},
                                                          std::nullopt, slide)})}});
        router = std::make_unique<Router>(log, std::move(groups));
        // Off by default, so that pages are at their final place when a navigation returns. The
        // slide tests switch it on themselves.
        router->setAnimationsEnabled(false);
        router->view().resize(400, 300);
    }

    // Declaration order matters: members are destroyed in reverse, so the router goes first, while
    // the log it was given and the flag and list its guards use still exist.
    platform::NullLogger log;
    bool signedIn = false;
    std::vector<Navigation> seen;
    std::unique_ptr<Router> router;
};

// Starting deep builds the whole chain from the root down, three pages for "/settings/common".
// Moving to a sibling replaces just the part after the shared prefix.
TEST(RouterTest, NestedRoutesStackTheirParentsAndKeepTheSharedPart) {
    Fixture f;
    f.signedIn = true;
    ASSERT_EQ(f.router->start(QStringLiteral("/settings/common")), NavigationOutcome::entered);
    EXPECT_EQ(names(f.router->pages()), (QStringList{"/", "/settings", "/settings/common"}));
    EXPECT_EQ(f.router->view().currentWidget()->objectName(), QStringLiteral("frame"));
    // Pages of this group sit in the frame's own stack, one level below the view, so the top page
    // is looked for there and not in the view.
    auto* frame = static_cast<Frame*>(f.router->view().currentWidget());
    EXPECT_EQ(frame->pageStack().currentWidget(), f.router->currentPage());

    const auto before = f.router->pages();
    // The page left is index 2, the first place where the old and new chains differ. A QPointer
    // turns null when its widget is destroyed, which a raw pointer could not show.
    QPointer<QWidget> common = before[2];
    ASSERT_EQ(f.router->navigateNamed(QStringLiteral("settings-audio")), NavigationOutcome::entered);
    EXPECT_EQ(f.router->location(), QStringLiteral("/settings/audio"));
    const auto after = f.router->pages();
    EXPECT_EQ(after[0], before[0]) << "home is kept";
    EXPECT_EQ(after[1], before[1]) << "settings is kept";
    EXPECT_EQ(names(after), (QStringList{"/", "/settings", "/settings/audio"}));
    // Deferred deletions are not carried out by ordinary direct calls, and no event loop runs
    // here, so they are delivered by hand. The null receiver covers all objects of this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(common.isNull()) << "the page left is destroyed";

    // Each pop takes one page off: audio to settings, then settings to home. With one page left
    // the third pop answers stayed and changes nothing.
    ASSERT_EQ(f.router->pop(), NavigationOutcome::entered);
    EXPECT_EQ(f.router->location(), QStringLiteral("/settings"));
    ASSERT_EQ(f.router->pop(), NavigationOutcome::entered);
    EXPECT_EQ(names(f.router->pages()), (QStringList{"/"}));
    EXPECT_EQ(frame->pageStack().currentWidget()->objectName(), QStringLiteral("/"));
    EXPECT_FALSE(f.router->canPop());
    EXPECT_EQ(f.router->pop(), NavigationOutcome::stayed);
    EXPECT_EQ(f.router->view().currentWidget(), frame) << "the frame stays while inside its group";
}

TEST(RouterTest, QueryParametersKeepTheRouteAndStayInTheAddressUntilTheNextNavigation) {
    Fixture f;
    f.signedIn = true;
    // The rows run in order on one router, so each also shows that the parameters of the row
    // before are gone. In the second row the address keeps "a%20b" as written while queryParameter
    // gives the decoded "a b". In the third the trailing slash is dropped and initWindow is
    // nullopt, though the previous row had set it.
    const struct {
        const char* asked;
        const char* location;
        const char* address;
        std::optional<QString> initWindow;
    } cases[] = {
        {"/?initWindow=true", "/", "/?initWindow=true", QStringLiteral("true")},
        {"/settings?initWindow=a%20b&x=1", "/settings", "/settings?initWindow=a%20b&x=1",
         QStringLiteral("a b")},
        {"/settings/", "/settings", "/settings", std::nullopt},
        {"/", "/", "/", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_EQ(f.router->navigate(QString::fromLatin1(c.asked)), NavigationOutcome::entered);
        EXPECT_EQ(f.router->location(), QString::fromLatin1(c.location));
        EXPECT_EQ(f.router->address(), QString::fromLatin1(c.address));
        EXPECT_EQ(f.router->queryParameter(QStringLiteral("initWindow")), c.initWindow);
    }
    // A redirect goes where the guard says, without the parameters asked for.
    f.signedIn = false;
    // The guard of "/" answers with "/login" now, and the address becomes exactly that, with no
    // initWindow left over.
    ASSERT_EQ(f.router->navigate(QStringLiteral("/?initWindow=true")), NavigationOutcome::entered);
    EXPECT_EQ(f.router->address(), QStringLiteral("/login"));
}

// Starts with sliding pages and animations switched on, so that the missing slide after replace is
// due to replace itself and not to the settings.
TEST(RouterTest, ReplaceMakesTheTopPageAnewAndKeepsThoseBelow) {
    Fixture f(RouteTransition::slideLeftToRight(350ms));
    f.router->setAnimationsEnabled(true);
    f.signedIn = true;
    ASSERT_EQ(f.router->start(QStringLiteral("/settings/common")), NavigationOutcome::entered);
    const auto before = f.router->pages();
    QPointer<QWidget> old = before[2];
    // Asks for the very route already on top. replace() must still build a new page, where
    // navigate() would keep the old one, as the later step shows.
    ASSERT_EQ(f.router->replace(QStringLiteral("/settings/common")), NavigationOutcome::entered);
    const auto after = f.router->pages();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], old.data()) << "the page is made anew";
    EXPECT_FALSE(f.router->isTransitionRunning()) << "a replaced page does not slide in";
    EXPECT_EQ(f.router->currentPage()->objectName(), QStringLiteral("/settings/common"));
    // The old page is let go through a deferred deletion, so the pointer is checked after those
    // have been delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    // A plain navigation to the same route keeps its page.
    QWidget* kept = f.router->currentPage();
    // The outcome is entered even though no page is built, so callers can't tell from it whether
    // the page is new.
    ASSERT_EQ(f.router->navigate(QStringLiteral("/settings/common")), NavigationOutcome::entered);
    EXPECT_EQ(f.router->currentPage(), kept);
    // Replacing with another route swaps the top page for it.
    ASSERT_EQ(f.router->replace(QStringLiteral("/settings/audio")), NavigationOutcome::entered);
    EXPECT_EQ(names(f.router->pages()), (QStringList{"/", "/settings", "/settings/audio"}));
}

TEST(RouterTest, GuardsRunOnEveryNavigationAndDecide) {
    Fixture f;
    std::vector<QString> locations;
    // Collects one entry for each change of location, so that the final comparison also catches
    // signals sent for navigations that did not move.
    QObject::connect(f.router.get(), &Router::locationChanged,
                     [&](const QString& p) { locations.push_back(p); });

    // Signed out: the guarded group redirects, and the redirect target's guard runs too.
    EXPECT_EQ(f.router->start(QStringLiteral("/settings/")), NavigationOutcome::entered);
    EXPECT_EQ(f.router->location(), QStringLiteral("/login"));
    // Two guard calls for one start: the guarded group's with "/settings", which redirects, then
    // the login group's with "/login", which proceeds. The first has an empty from, as nothing was
    // shown yet.
    ASSERT_EQ(f.seen.size(), 2u);
    EXPECT_EQ(f.seen[0].from, QString());
    EXPECT_EQ(f.seen[0].to, QStringLiteral("/settings")) << "a trailing slash is the same path";
    EXPECT_EQ(f.seen[1].to, QStringLiteral("/login"));
    EXPECT_EQ(names(f.router->pages()), (QStringList{"/login"}));

    // Signed in: the sign-in page's guard keeps the router where it is.
    f.signedIn = true;
    ASSERT_EQ(f.router->navigate(QStringLiteral("/")), NavigationOutcome::entered);
    QPointer<QWidget> home = f.router->currentPage();
    // The login guard answers stay, so the location and the page object are both unchanged.
    EXPECT_EQ(f.router->navigate(QStringLiteral("/login")), NavigationOutcome::stayed);
    EXPECT_EQ(f.router->location(), QStringLiteral("/"));
    EXPECT_EQ(f.router->currentPage(), home.data());

    // A move inside the group is a navigation too.
    f.seen.clear();
    ASSERT_EQ(f.router->navigate(QStringLiteral("/settings")), NavigationOutcome::entered);
    ASSERT_EQ(f.seen.size(), 1u);
    EXPECT_EQ(f.seen[0].from, QStringLiteral("/"));

    // Leaving the group drops its frame and pages.
    f.signedIn = false;
    QPointer<QWidget> frame = f.router->view().currentWidget();
    ASSERT_EQ(f.router->navigate(QStringLiteral("/login")), NavigationOutcome::entered);
    // Checked straight after navigate(), with no deferred deletions delivered first: the frame
    // must be gone by the time the call returns. Home sits inside the frame and goes with it.
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(home.isNull());
    // Four entries for six navigations' worth of paths asked or redirected to: the redirected
    // "/settings/" shows up as "/login" alone, and the navigation answered with stayed adds
    // nothing.
    EXPECT_EQ(locations, (std::vector<QString>{"/login", "/", "/settings", "/login"}));
}

// Every way to fail is tried from "/a", and each must leave location and page object untouched, so
// the next row starts from the same state.
TEST(RouterTest, WhatCannotBeShownLeavesTheScreenAsItWas) {
    platform::NullLogger log;
    bool failPage = false;
    std::vector<RouteGroup> groups;
    groups.push_back(RouteGroup{nullptr, nullptr, {route(QStringLiteral("/a"), {}, QStringLiteral("a"))}});
    // This group and the next redirect to each other, "/b" to "/c" and back, so neither can ever
    // be entered and the router has to give up by itself.
    groups.push_back(
        RouteGroup{[](const Navigation&) { return GuardDecision::redirectTo(QStringLiteral("/c")); },
                   nullptr,
                   {route(QStringLiteral("/b"))}});
    groups.push_back(
        RouteGroup{[](const Navigation&) { return GuardDecision::redirectTo(QStringLiteral("/b")); },
                   nullptr,
                   {route(QStringLiteral("/c"))}});
    groups.push_back(RouteGroup{nullptr,
                                nullptr,
                                {Route{QStringLiteral("/broken"),
                                       std::nullopt,
                                       [&failPage](Router&) -> std::unique_ptr<QWidget> {
                                           // Read through a reference when the page is built, so
                                           // the flag can be set after the table has been handed
                                           // to the router.
                                           if (failPage) {
                                               throw std::runtime_error("no page");
                                           }
                                           return std::make_unique<QLabel>();
                                       },
                                       {},
                                       {}}}});
    Router router(log, std::move(groups));
    ASSERT_EQ(router.start(QStringLiteral("/a")), NavigationOutcome::entered);
    QPointer<QWidget> shown = router.currentPage();

    failPage = true;
    // "/b" exists as a path but its route was given no name, so asking for the name "b" is
    // notFound, while asking for the path runs into the circle and is failed. The calls are
    // wrapped in functions so that nothing runs before its row is reached.
    const struct {
        const char* what;
        std::function<NavigationOutcome()> go;
        NavigationOutcome outcome;
    } cases[] = {
        {"unknown path", [&] { return router.navigate(QStringLiteral("/nowhere")); },
         NavigationOutcome::notFound},
        {"unknown name", [&] { return router.navigateNamed(QStringLiteral("b")); },
         NavigationOutcome::notFound},
        {"guards in a circle", [&] { return router.navigate(QStringLiteral("/b")); },
         NavigationOutcome::failed},
        {"page fails", [&] { return router.navigate(QStringLiteral("/broken")); }, NavigationOutcome::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.go(), c.outcome);
        EXPECT_EQ(router.location(), QStringLiteral("/a"));
        EXPECT_EQ(router.currentPage(), shown.data());
        // Asks for ancestry and not for equality, so the check does not depend on how many widgets
        // lie between the view and the page.
        EXPECT_EQ(router.view().currentWidget()->isAncestorOf(shown), true);
    }
}

TEST(RouterTest, BadTablesAreRefused) {
    platform::NullLogger log;
    const auto make = [&](std::vector<Route> routes) {
        std::vector<RouteGroup> groups;
        groups.push_back(RouteGroup{nullptr, nullptr, std::move(routes)});
        // Returned as a temporary built in place, so no copy or move of the router is needed. An
        // invalid table throws from within this expression.
        return Router(log, std::move(groups));
    };
    // "/ab" starts with the text "/a" but is not below it, so the parent check has to compare
    // whole path segments. The last row has a null page builder, which is refused when the table
    // is built and not at the first navigation.
    const struct {
        const char* what;
        std::function<std::vector<Route>()> routes;
    } cases[] = {
        {"relative path", [] { return std::vector<Route>{route(QStringLiteral("settings"))}; }},
        {"duplicate path",
         [] {
             return std::vector<Route>{route(QStringLiteral("/a")), route(QStringLiteral("/a"))};
         }},
        {"duplicate name",
         [] {
             return std::vector<Route>{route(QStringLiteral("/a"), {}, QStringLiteral("n")),
                                       route(QStringLiteral("/b"), {}, QStringLiteral("n"))};
         }},
        {"child outside its parent",
         [] { return std::vector<Route>{route(QStringLiteral("/a"), {route(QStringLiteral("/ab"))})}; }},
        {"no page",
         [] {
             return std::vector<Route>{Route{QStringLiteral("/a"), {}, nullptr, {}, {}}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares counts before and after, as widgets without a parent may already exist from
        // elsewhere.
        const auto before = QApplication::topLevelWidgets().size();
        EXPECT_THROW((void)make(c.routes()), std::invalid_argument);
        // A refused table leaves no view behind (no destructor runs for it).
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    }
    // The counterpart of the refused child: "/" ends in a slash already, so "/a" counts as being
    // below it.
    EXPECT_NO_THROW((void)make({route(QStringLiteral("/"), {route(QStringLiteral("/a"))})}));
}

TEST(RouterTest, ANavigationAskedByAGuardFollowsTheRunningOne) {
    platform::NullLogger log;
    // The guard needs the router and the router needs the guard, so the pointer is filled in after
    // construction. This works as long as no guard runs before start().
    Router* self = nullptr;
    std::vector<RouteGroup> groups;
    groups.push_back(
        RouteGroup{nullptr, nullptr, {route(QStringLiteral("/a")), route(QStringLiteral("/b"))}});
    groups.push_back(RouteGroup{[&](const Navigation&) {
                                    // The nested call returns queued at once. The running
                                    // navigation to "/c" finishes first, then "/b" is carried out
                                    // before start() returns, which is why the location below is
                                    // already "/b".
                                    EXPECT_EQ(self->navigate(QStringLiteral("/b")),
                                              NavigationOutcome::queued);
                                    return GuardDecision::proceed();
                                },
                                nullptr,
                                {route(QStringLiteral("/c"))}});
    Router router(log, std::move(groups));
    self = &router;
    EXPECT_EQ(router.start(QStringLiteral("/c")), NavigationOutcome::entered);
    EXPECT_EQ(router.location(), QStringLiteral("/b"));
    EXPECT_EQ(names(router.pages()), (QStringList{"/b"}));
}

// Follows a push, a pop and an interrupted slide by position and visibility at both ends of the
// movement.
TEST(RouterTest, SlideLeftToRightMovesBothPagesAndEndsWithTheTopOneInPlace) {
    Fixture f(RouteTransition::slideLeftToRight(350ms));
    f.signedIn = true;
    // The view must be shown for isVisible() to mean anything, and animations stay off until home
    // is in place, so the first page does not count as a slide.
    f.router->view().show();
    ASSERT_EQ(f.router->start(QStringLiteral("/")), NavigationOutcome::entered);
    f.router->setAnimationsEnabled(true);
    QWidget* home = f.router->currentPage();
    // Measured and not assumed to be 400, since the frame's layout puts margins around the stack.
    // The slide distance is the width of this inner stack.
    const int width = f.router->view().currentWidget()->findChild<QStackedWidget*>()->width();
    ASSERT_GT(width, 0);

    // Push: the settings page starts one width to the left, home at its place; both show.
    ASSERT_EQ(f.router->navigate(QStringLiteral("/settings")), NavigationOutcome::entered);
    QWidget* settings = f.router->currentPage();
    ASSERT_TRUE(f.router->isTransitionRunning());
    EXPECT_EQ(settings->pos().x(), -width);
    EXPECT_EQ(home->pos().x(), 0);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(home->isVisible());
    // Runs the event loop until the 350 ms slide ends. The 5000 ms are just an upper bound for
    // slow machines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.router->isTransitionRunning(); }, 5000));
    EXPECT_EQ(settings->pos(), QPoint(0, 0));
    EXPECT_TRUE(settings->isVisible());
    // Once covered, the lower page is hidden but stays in the page list, ready for the pop.
    EXPECT_FALSE(home->isVisible());

    // Pop: the settings page leaves to the left, home comes back from the left; then settings goes.
    QPointer<QWidget> leaving = settings;
    ASSERT_EQ(f.router->pop(), NavigationOutcome::entered);
    ASSERT_TRUE(f.router->isTransitionRunning());
    EXPECT_EQ(leaving->pos().x(), 0);
    EXPECT_EQ(home->pos().x(), -width);
    EXPECT_TRUE(leaving->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return leaving.isNull(); }, 5000));
    EXPECT_EQ(home->pos(), QPoint(0, 0));
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(names(f.router->pages()), (QStringList{"/"}));

    // A navigation during a slide cuts it short.
    ASSERT_EQ(f.router->navigate(QStringLiteral("/settings")), NavigationOutcome::entered);
    QPointer<QWidget> first = f.router->currentPage();
    EXPECT_EQ(first->pos().x(), -width);
    // Starts while settings is still one width to the left. Finishing the second slide by hand
    // must leave the new page at the origin and both lower ones hidden, with nothing stuck
    // halfway.
    ASSERT_EQ(f.router->navigate(QStringLiteral("/settings/common")), NavigationOutcome::entered);
    f.router->finishTransition();
    EXPECT_EQ(f.router->currentPage()->pos(), QPoint(0, 0));
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(home->isVisible());
}

} // namespace
