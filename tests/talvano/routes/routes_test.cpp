/*
 * Runs the application's route table through a router with a real view and checks which page a
 * path ends on, for a signed-out and a signed-in user. The navigation tests build a Fixture, start
 * the router on the initial route, change the session in the provider container, and then
 * navigate, so the guard sees the new session. titleOf turns pages into short strings, which lets
 * a whole page stack be compared with a list. The last two tests also show the window, because
 * they depend on geometry, visibility and mouse clicks.
 */
#include "talvano/routes/get_routes.h"

#include "talvano/pages/login/login.h"
#include "talvano/pages/placeholders/route_placeholder_page.h"
#include "talvano/pages/settings/settings_page.h"
#include "talvano/pages/talvano_screen/talvano_screen.h"
#include "talvano/state/app_codecs_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/settings_providers.h"

#include "platform/async/virtual_timer_factory.h"
#include "platform/router/router.h"
#include "platform/store/store.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using platform::NavigationOutcome;

namespace {

// A placeholder page's title, the settings page with its section, else the page's object
// name ("Home").
QString titleOf(QWidget* page) {
    // dynamic_cast on a null pointer gives null, so a null page falls through the three casts and
    // comes back as an empty string.
    if (dynamic_cast<talvano::Login*>(page)) {
        return QStringLiteral("Login");
    }
    if (auto* settings = dynamic_cast<talvano::settings_pages::Settings*>(page)) {
        // With a section of "audio" this gives "Settings: audio"; the page at /settings has no
        // section and stays plain "Settings".
        return settings->section() ? QStringLiteral("Settings: ") + *settings->section()
                                   : QStringLiteral("Settings");
    }
    auto* placeholder = dynamic_cast<talvano::RoutePlaceholderPage*>(page);
    return placeholder ? placeholder->title() : page ? page->objectName() : QString();
}

// The main window's boxes the settings pages read, in a fresh store.
struct Boxes {
    // Declared before the store because the store's initializer uses it; destruction runs in
    // reverse, so the log also outlives the store.
    platform::NullLogger storeLog;
    std::unique_ptr<platform::Store> store = platform::Store::open(
        testsupport::freshDir(QStringLiteral("store")) + QStringLiteral("/persist"), storeLog);
    // The overrides carry the addresses of boxes that belong to the store, so this object must
    // outlive any container made from them.
    std::vector<platform::Override> overrides() {
        return {talvano::settingsBoxProvider.overrideWithValue(&store->openBox(QStringLiteral("settings"))),
                talvano::codecsBoxProvider.overrideWithValue(&store->openBox(QStringLiteral("codecs")))};
    }
};

// The member order matters: the container is built from the log, the timers and the boxes'
// overrides, so all three must come before it.
struct Fixture {
    Fixture() {
        // The routes are built over this same container, which is why a later signIn or signOut
        // changes where a navigation ends.
        router = std::make_unique<platform::Router>(log, talvano::getRoutes(container));
        // The settings routes carry a 350 ms slide; without this the checks right after a
        // navigation could meet a transition still running.
        router->setAnimationsEnabled(false);
        router->view().resize(1650, 700);
    }
    // The router and its pages go before the container they use. Being declared last already gives
    // that order, and the reset keeps it if the members are ever moved.
    ~Fixture() { router.reset(); }

    // Any non-null authorization data counts as a session here, even an empty object; signOut puts
    // null back.
    void signIn() {
        container.notifier(talvano::authorizationDataProvider)
            .setState(std::make_shared<talvano::AuthorizationData>());
    }
    void signOut() { container.notifier(talvano::authorizationDataProvider).setState(nullptr); }
    QString shownTitle() const { return titleOf(router->currentPage()); }
    // Null when the view's current widget is not the main screen, which is how the tests tell that
    // the sign-in page fills the whole view.
    talvano::TalvanoScreen* screen() const {
        return dynamic_cast<talvano::TalvanoScreen*>(router->view().currentWidget());
    }

    Boxes boxes;
    platform::NullLogger log;
    platform::VirtualTimerFactory timers{log};
    platform::ProviderContainer container{log, timers, boxes.overrides()};
    std::unique_ptr<platform::Router> router;
};

// A new route belongs here and also in the signed-in test's table, which lists the expected
// location and stack separately.
const QString everyPath[] = {"/login",
                             "/",
                             "/settings",
                             "/settings/common",
                             "/settings/audio",
                             "/settings/codecs",
                             "/settings/notifications",
                             "/settings/about"};

TEST(RoutesTest, SignedOutEveryPathEndsOnTheSignInPage) {
    for (const QString& path : everyPath) {
        SCOPED_TRACE(path.toStdString());
        Fixture f;
        // A redirect still counts as entered, so the outcome alone does not tell which page was
        // reached; the location and the title do.
        EXPECT_EQ(f.router->start(talvano::routes::initial), NavigationOutcome::entered);
        EXPECT_EQ(f.router->location(), QStringLiteral("/login")) << "the router starts there";
        EXPECT_EQ(f.router->navigate(path), NavigationOutcome::entered);
        EXPECT_EQ(f.router->location(), QStringLiteral("/login"));
        EXPECT_EQ(f.shownTitle(), QStringLiteral("Login"));
        EXPECT_EQ(f.screen(), nullptr) << "the sign-in page is a full page";
    }
}

TEST(RoutesTest, SignedInEveryPathIsShownExceptTheSignInPage) {
    const struct {
        QString path;
        QString location;
        QStringList stack;
    } cases[] = {
        {"/login", "/", {"Home"}},
        {"/", "/", {"Home"}},
        {"/settings", "/settings", {"Home", "Settings"}},
        {"/settings/common", "/settings/common", {"Home", "Settings", "Settings: common"}},
        {"/settings/audio", "/settings/audio", {"Home", "Settings", "Settings: audio"}},
        {"/settings/codecs", "/settings/codecs", {"Home", "Settings", "Settings: codecs"}},
        {"/settings/notifications",
         "/settings/notifications",
         {"Home", "Settings", "Settings: notifications"}},
        {"/settings/about", "/settings/about", {"Home", "Settings", "Settings: about"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Fixture f;
        ASSERT_EQ(f.router->start(talvano::routes::initial), NavigationOutcome::entered);
        // The session begins after the router does, so home is reached from the sign-in page
        // instead of being the first page.
        f.signIn();
        ASSERT_EQ(f.router->navigate(QStringLiteral("/")), NavigationOutcome::entered);
        // A QPointer turns null when its widget is destroyed, so the later comparison fails if
        // home was rebuilt, even if the new page got the old address.
        QPointer<QWidget> home = f.router->currentPage();
        // "/login" and "/" end at home, where the router already stands, so the location and the
        // stack are compared and not the outcome.
        f.router->navigate(c.path);
        EXPECT_EQ(f.router->location(), c.location);
        QStringList titles;
        for (QWidget* page : f.router->pages()) {
            titles << titleOf(page);
        }
        EXPECT_EQ(titles, c.stack);
        EXPECT_EQ(f.router->pages().front(), home.data()) << "home stays under what is pushed over it";
        ASSERT_NE(f.screen(), nullptr);
        EXPECT_TRUE(f.screen()->pageStack().isAncestorOf(f.router->currentPage()));
    }
}

TEST(RoutesTest, SettingsRoutesHaveTheirNamesAndSlide) {
    Fixture f;
    const struct {
        const char* name;
        const char* path;
    } cases[] = {{"settings-common", "/settings/common"},
                 {"settings-audio", "/settings/audio"},
                 {"settings-codecs", "/settings/codecs"},
                 {"settings-notifications", "/settings/notifications"},
                 {"settings-about", "/settings/about"}};
    for (const auto& c : cases) {
        EXPECT_EQ(f.router->pathOfName(QString::fromLatin1(c.name)), QString::fromLatin1(c.path)) << c.name;
    }
    // This second table is only inspected; the router keeps the one it was given. The size check
    // makes index 1 valid below.
    const auto groups = talvano::getRoutes(f.container);
    ASSERT_EQ(groups.size(), 2u);
    // Home comes first in the second group, settings is its first child, and the sections are
    // children of settings. That nesting gives the stack Home, Settings, Settings: audio. A route
    // inserted before these shifts the indexes.
    const auto& home = groups[1].routes.at(0);
    EXPECT_EQ(home.transition, platform::RouteTransition::none());
    const auto& settings = home.children.at(0);
    EXPECT_EQ(settings.transition,
              platform::RouteTransition::slideLeftToRight(std::chrono::milliseconds(350)));
    for (const auto& section : settings.children) {
        EXPECT_EQ(section.transition, settings.transition) << section.path.toStdString();
    }
}

TEST(RoutesTest, AfterSignOutTheGuardSendsEveryNavigationToTheSignInPage) {
    Fixture f;
    f.router->start(talvano::routes::initial);
    f.signIn();
    ASSERT_EQ(f.router->navigate(QStringLiteral("/settings/codecs")), NavigationOutcome::entered);
    f.signOut();
    // The target is the parent of the page on show, so even a step back to a page already on the
    // stack has to pass the guard.
    EXPECT_EQ(f.router->navigate(QStringLiteral("/settings")), NavigationOutcome::entered);
    EXPECT_EQ(f.router->location(), QStringLiteral("/login"));
    EXPECT_EQ(f.screen(), nullptr);
}

TEST(RoutesTest, TheDetailsPaneFollowsItsHolder) {
    Fixture f;
    f.container.read(talvano::designStorageProvider)->setDesign();
    f.router->start(talvano::routes::initial);
    f.signIn();
    f.router->navigate(QStringLiteral("/"));
    f.router->view().show();
    talvano::TalvanoScreen* screen = f.screen();
    ASSERT_NE(screen, nullptr);
    // Child widgets report themselves as not visible until their window is shown, so the checks
    // below need an exposed window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.router->view()));

    // Hidden (the start): only the 425-pixel left pane, no line, no details page.
    EXPECT_EQ(screen->leftPane().width(), 425);
    EXPECT_FALSE(screen->divider().isVisible());
    EXPECT_EQ(screen->detailsPage(), nullptr);
    EXPECT_EQ(screen->pageStack().width(), 425);

    f.container.notifier(talvano::isDetailsPanelHidden).setState(false);
    // One turn of the event loop lets posted layout work finish before the geometry is read.
    QTest::qWait(1);
    ASSERT_NE(screen->detailsPage(), nullptr);
    EXPECT_TRUE(screen->detailsPage()->isVisible());
    EXPECT_EQ(screen->leftPane().width(), 425);
    EXPECT_TRUE(screen->divider().isVisible());
    EXPECT_EQ(screen->divider().width(), 1);
    EXPECT_EQ(screen->divider().palette().color(QPalette::Window), QColor(0xFFE6E6E6));
    // The one-pixel divider lies inside the left pane: 425 - 1 = 424 for the pages, and the
    // details page starts at x = 425.
    EXPECT_EQ(screen->pageStack().width(), 424);
    EXPECT_EQ(screen->detailsPage()->geometry().left(), 425);
    EXPECT_EQ(screen->detailsPage()->width(), 1650 - 425);

    f.container.notifier(talvano::isDetailsPanelHidden).setState(true);
    QTest::qWait(1);
    // Hiding the pane removes the details page altogether, so the pointer is null and not merely a
    // hidden widget.
    EXPECT_EQ(screen->detailsPage(), nullptr);
    EXPECT_FALSE(screen->divider().isVisible());
}

// From every page a signed-in user can reach, the back arrows lead home again (each one
// level up).
TEST(RoutesTest, FromEveryPageTheBackArrowsLeadHome) {
    for (const QString& path : everyPath) {
        SCOPED_TRACE(path.toStdString());
        Fixture f;
        f.container.read(talvano::designStorageProvider)->setDesign();
        ASSERT_EQ(f.router->start(talvano::routes::initial), NavigationOutcome::entered);
        f.signIn();
        ASSERT_EQ(f.router->navigate(QStringLiteral("/")), NavigationOutcome::entered);
        f.router->navigate(path);
        f.router->view().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.router->view()));
        // Starts from the location and not from the path, because "/login" has already been
        // redirected to "/"; for that path and for "/" the loop does not run.
        QStringList visited{f.router->location()};
        // Bounded: the deepest page is two levels above home.
        for (int step = 0; step < 3 && f.router->location() != QStringLiteral("/"); ++step) {
            auto* page = dynamic_cast<talvano::settings_pages::Settings*>(f.router->currentPage());
            ASSERT_NE(page, nullptr) << "a page other than home must be a settings page with a way back";
            QAbstractButton* back = page->backButton();
            ASSERT_NE(back, nullptr) << "no way back from " << f.router->location().toStdString();
            ASSERT_TRUE(back->isVisible());
            EXPECT_GE(back->width(), 32);
            QTest::mouseClick(back, Qt::LeftButton);
            // The location may change only once the event loop runs. A button that does nothing
            // fails here after two seconds.
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.router->location() != visited.back(); }, 2000));
            visited << f.router->location();
        }
        EXPECT_EQ(f.router->location(), QStringLiteral("/")) << visited.join(" -> ").toStdString();
        EXPECT_EQ(f.shownTitle(), QStringLiteral("Home"));
        if (path.startsWith(QStringLiteral("/settings/"))) {
            EXPECT_EQ(visited, (QStringList{path, "/settings", "/"})) << "one level at a time";
        }
    }
}

} // namespace
