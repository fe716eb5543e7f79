// The settings page's side menu and its session actions, through the main window's router.
#include "settings_shell_fixture.h"

#include "talvano/state/user_provider.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

using settingstest::SettingsShell;

// The journal is searched for a switch-off anywhere among the recorded calls. A call that carries
// no "active" argument reads as true, so it does not count as one. The function takes no
// arguments, so a test can hand it to waitUntil as it stands.
bool accountSwitchedOff() {
    for (const auto& e : testsupport::engineJournal("ConfigurationController.setAccountActive")) {
        if (e["args"].value("active", true) == false) {
            return true;
        }
    }
    return false;
}

// Besides the texts, this walks each section there and back through real clicks, so the menu must
// be usable again after each return.
TEST_F(SettingsShell, TheMenuShowsItsTenEntriesAndItsPagesComeAndGoBackToIt) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* menuPage = open(QStringLiteral("/settings"));
    ASSERT_NE(menuPage, nullptr);
    EXPECT_EQ(menuPage->title()->text(), QStringLiteral("Talvano"))
        << "the program's name in the interface's language";
    QStringList texts;
    for (QPushButton* entry : menuPage->menu()->entries()) {
        texts << entry->text();
        EXPECT_FALSE(entry->icon().isNull()) << entry->text().toStdString();
    }
    // The order matters beyond this test: menuEntry(n) takes entry n - 1 of the same list, so 9 is
    // "Logout" and 10 is "Exit". Moving an entry makes the other tests in this file click the
    // wrong one.
    EXPECT_EQ(texts, (QStringList{"App settings", "Re-register", "Change current user", "Audio / video",
                                  "Codecs", "Subscriptions", "Personal Account", "About", "Logout", "Exit"}));

    // Entries 2, 3, 7, 9 and 10 are left out because they start an action instead of opening a
    // section; the tests below cover them.
    const struct {
        int entry;
        const char* path;
        const char* title;
    } cases[] = {
        {1, "/settings/common", "App settings"}, {4, "/settings/audio", "Audio / video"},
        {5, "/settings/codecs", "Codecs"},       {6, "/settings/notifications", "Subscriptions"},
        {8, "/settings/about", "About"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // menuEntry first waits for "/settings" to be on top, so each round has to end back at the
        // menu.
        QTest::mouseClick(menuEntry(c.entry), Qt::LeftButton);
        auto* section = page(QString::fromLatin1(c.path));
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->title()->text(), QString::fromUtf8(c.title));
        // The menu and its sections are the same page class, and a null menu() is what tells a
        // section apart.
        EXPECT_EQ(section->menu(), nullptr);
        QTest::mouseClick(section->backButton(), Qt::LeftButton);
        ASSERT_NE(page(QStringLiteral("/settings")), nullptr);
    }
    QTest::mouseClick(page(QStringLiteral("/settings"))->backButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); })) << route().toStdString();
}

TEST_F(SettingsShell, SignOutEndsTheSessionWithThePbxAndHereAndShowsTheSignInPage) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    open(QStringLiteral("/settings"));
    QTest::mouseClick(menuEntry(9), Qt::LeftButton);
    // Both conditions are awaited together, because the new route alone would not show that the
    // loading overlay has gone.
    ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/login") && !overlay().isVisible(); }))
        << route().toStdString() << " " << overlay().text().toStdString();
    EXPECT_EQ(server.requests("DELETE", "/webapi/auth").size(), 1u);
    EXPECT_FALSE(container().read(talvano::authorizationDataProvider));
    // The engine is polled because its journal need not hold the call yet when the route changes.
    EXPECT_TRUE(waitUntil(accountSwitchedOff));
    // Signing out must leave the process running, so the exit hook may not have been called.
    EXPECT_TRUE(exits.empty());
}

// Each round signs in afresh, since the fixture's shell is torn down at the end of the loop body.
TEST_F(SettingsShell, AFailedSignOutKeepsTheSessionAndNeverLeavesTheLoadingOverlayUp) {
    const struct {
        const char* name;
        fakepbx::ScriptedAnswer answer;
    } cases[] = {
        {"a bare error code", fakepbx::ScriptedAnswer::json(500, "{}")},
        {"an error with details",
         fakepbx::ScriptedAnswer::json(422, R"({"errors":{"token":"Сессия не завершена"}})")},
        {"a redirect to nowhere", fakepbx::ScriptedAnswer::redirect("https://127.0.0.1:1/webapi/auth")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startSignedIn());
        server.script("DELETE", "/webapi/auth", c.answer, -1);
        open(QStringLiteral("/settings"));
        QTest::mouseClick(menuEntry(9), Qt::LeftButton);
        // The limit is 15 s instead of the usual 8 s, so a failure that is slow to surface still
        // counts.
        ASSERT_TRUE(waitUntil([this] { return overlay().isShowingError(); }, 15000))
            << overlay().text().toStdString();
        // The same text is expected in all three rounds, so the details the 422 answer carries are
        // not what the user sees.
        EXPECT_EQ(overlay().text(), QStringLiteral("Error exiting app, please try again"));
        EXPECT_TRUE(container().read(talvano::authorizationDataProvider));
        EXPECT_EQ(route(), QStringLiteral("/settings"));
        // The message goes by itself; nothing is left blocking the window.
        EXPECT_TRUE(waitUntil([this] { return !overlay().isVisible(); }, 6000));
        // The server belongs to the fixture and outlives the round, so its scripted answer has to
        // be removed by hand.
        server.clearScripts();
        // From here until the next startSignedIn the helpers that go through the hub, such as
        // window(), router() and route(), must not be called: the hub pointer is null.
        hub.reset();
        testsupport::resetEngineStandIn();
    }
}

TEST_F(SettingsShell, ExitEndsTheSessionThenTheApplicationAndAFailedRequestExitsAtOnce) {
    const struct {
        const char* name;
        bool failing;
    } cases[] = {{"the request succeeds", false}, {"the request fails", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exit statuses and requests pile up across rounds. Without clearing them, the status from
        // the first round would end the wait below at once, and the second round would count two
        // DELETE requests instead of one.
        exits.clear();
        server.clearRequests();
        ASSERT_NO_FATAL_FAILURE(startSignedIn());
        if (c.failing) {
            server.script("DELETE", "/webapi/auth", fakepbx::ScriptedAnswer::json(500, "{}"), -1);
        }
        open(QStringLiteral("/settings"));
        QTest::mouseClick(menuEntry(10), Qt::LeftButton);
        // The exit hook only records the status, so the test goes on after the "exit" and can
        // still look at the window, the overlay and the container.
        ASSERT_TRUE(waitUntil([this] { return !exits.empty(); })) << overlay().text().toStdString();
        EXPECT_EQ(exits, std::vector<int>{0});
        EXPECT_FALSE(window()->isVisible());
        EXPECT_FALSE(overlay().isShowingStatus());
        // One request is expected in the failing round too: a refused sign-out is not tried again
        // before the exit.
        EXPECT_EQ(server.requests("DELETE", "/webapi/auth").size(), 1u);
        // Only a successful request is followed by the local sign-out.
        EXPECT_EQ(container().read(talvano::authorizationDataProvider) == nullptr, !c.failing);
        server.clearScripts();
        hub.reset();
        testsupport::resetEngineStandIn();
    }
}

TEST_F(SettingsShell, ThePersonalAccountOpensOnlyAWebAddressAndEveryFailureEndsInTheAlert) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    const QString fault = QStringLiteral("Ошибка при переходе в личный кабинет");
    const QString good =
        settingstest::qs(server.origin()) + QStringLiteral("/tools/user_web_cab/?domain=demo.vats.test");
    const struct {
        const char* name;
        std::optional<fakepbx::ScriptedAnswer> answer; // none: the server's own
        bool openWorks;
        QString opened; // empty: nothing opened
        QString alert;  // empty: no alert
    } cases[] = {
        {"the server's address", std::nullopt, true, good, {}},
        {"the browser fails", std::nullopt, false, good, fault + QStringLiteral(" 1")},
        {"a file address",
         fakepbx::ScriptedAnswer::json(200, R"({"url":"file:///etc/passwd"})"),
         true,
         {},
         fault + QStringLiteral(" 1")},
        {"a script address",
         fakepbx::ScriptedAnswer::json(200, R"J({"url":"javascript:alert(1)"})J"),
         true,
         {},
         fault + QStringLiteral(" 1")},
        {"an address without host",
         fakepbx::ScriptedAnswer::json(200, R"({"url":"https:///x"})"),
         true,
         {},
         fault + QStringLiteral(" 1")},
        {"an empty address", fakepbx::ScriptedAnswer::json(200, R"({"url":""})"), true, {}, {}},
        {"no address", fakepbx::ScriptedAnswer::json(200, R"({"other":1})"), true, {}, {}},
        {"the request fails", fakepbx::ScriptedAnswer::json(500, "{}"), true, {}, fault},
    };
    open(QStringLiteral("/settings"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearScripts();
        if (c.answer) {
            server.script("GET", "/webapi/domain/tools/iframe_url", *c.answer, -1);
        }
        // The check below reads the first recorded address, which would otherwise be one left from
        // an earlier row.
        desktop.opened.clear();
        desktop.openWorks = c.openWorks;
        // The count before the click lets the wait insist on a new request, as those of earlier
        // rows stay in the server's list.
        const std::size_t asked = server.requests("GET", "/webapi/domain/tools/iframe_url").size();
        QTest::mouseClick(menuEntry(7), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return server.requests("GET", "/webapi/domain/tools/iframe_url").size() > asked &&
                   (!c.alert.isEmpty() ? !openDialogs().empty() : true) &&
                   (!c.opened.isEmpty() ? !desktop.opened.empty() : true);
        }));
        // Rows that expect nothing can only wait for the request, so this pause gives an unwanted
        // alert or browser call time to appear.
        settle(100);
        EXPECT_EQ(desktop.opened.empty() ? QString() : desktop.opened.front().toString(), c.opened);
        const QStringList shown = alertTexts();
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_TRUE(shown.contains(QStringLiteral("Ошибка")))
                << shown.join(QLatin1Char('|')).toStdString();
            // The list is searched for a whole string, so an alert ending in " 1" does not satisfy
            // the row that expects the bare message.
            EXPECT_TRUE(shown.contains(c.alert)) << shown.join(QLatin1Char('|')).toStdString();
        }
        // A dialog left open would satisfy the next row's wait before its own alert appeared.
        for (auto* dialog : openDialogs()) {
            dialog->close();
        }
        settle();
        EXPECT_EQ(route(), QStringLiteral("/settings"));
    }
}

TEST_F(SettingsShell, AChangeOfUserSignsAnotherUserInAndOpensHomeWithInitWindow) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    open(QStringLiteral("/settings"));
    QTest::mouseClick(menuEntry(3), Qt::LeftButton);
    talvano::Login* form = nullptr;
    // The form is looked up again on each poll, since it exists only once the dialog has been
    // built.
    ASSERT_TRUE(waitUntil([&] {
        form = window()->findChild<talvano::Login*>(QStringLiteral("changeUserForm"));
        return form && form->isVisible();
    }));
    EXPECT_EQ(form->width(), 300);
    EXPECT_TRUE(alertTexts().contains(QStringLiteral("Change current user")))
        << "the dialog is titled as its menu entry: " << alertTexts().join(QLatin1Char('|')).toStdString();
    fill(form, QStringLiteral("admin"));
    QTest::mouseClick(form->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/") && openDialogs().empty(); }))
        << route().toStdString() << alertTexts().join(QLatin1Char('|')).toStdString();
    // route() gives the location without its query, so it already matched "/" above; only the full
    // address shows that the parameter was passed.
    EXPECT_EQ(router()->address(), QStringLiteral("/?initWindow=true"));
    EXPECT_EQ(router()->queryParameter(QStringLiteral("initWindow")), QStringLiteral("true"));
    EXPECT_EQ(container().read(talvano::userProvider).userName, QStringLiteral("admin"));
}

TEST_F(SettingsShell, AReRegistrationSignsInAtOnceAndOpensHomeWithoutParameters) {
    // This must be set before signing in, because startSignedIn compares it with the checkbox and
    // clicks the box when they differ.
    rememberSignIn = true;
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    open(QStringLiteral("/settings"));
    // The first sign-in is already in this count, so the test compares against it instead of
    // expecting a fixed number.
    const std::size_t signIns = server.requests("POST", "/webapi/auth").size();
    QTest::mouseClick(menuEntry(2), Qt::LeftButton);
    // Nobody presses the form's button here: the dialog submits by itself and closes, so its title
    // and form are checked as soon as it opens.
    ASSERT_TRUE(waitUntil([&] { return !openDialogs().empty(); }));
    EXPECT_TRUE(alertTexts().contains(QStringLiteral("Re-register"))) << alertTexts().join('|').toStdString();
    EXPECT_NE(window()->findChild<talvano::Login*>(QStringLiteral("reRegistrationForm")), nullptr);
    ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/") && openDialogs().empty(); }))
        << route().toStdString() << alertTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(router()->address(), QStringLiteral("/"));
    EXPECT_EQ(server.requests("POST", "/webapi/auth").size(), signIns + 1);
}

// Without a remembered password the re-registration waits for it: the form shows no field
// error before the user has typed anything, and nothing is sent.
TEST_F(SettingsShell, AReRegistrationWithoutASavedPasswordWaitsWithoutFieldErrors) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    open(QStringLiteral("/settings"));
    const std::size_t signIns = server.requests("POST", "/webapi/auth").size();
    QTest::mouseClick(menuEntry(2), Qt::LeftButton);
    talvano::Login* form = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        form = window()->findChild<talvano::Login*>(QStringLiteral("reRegistrationForm"));
        return form && form->isVisible();
    }));
    // The test proves that something does not happen, so it must allow time for a field error or a
    // request to turn up.
    settle(300);
    QStringList errors;
    for (auto* label : form->findChildren<QLabel*>()) {
        // Visibility is judged relative to the form, so a label that holds the error text but is
        // hidden inside the form is not counted.
        if (label->isVisibleTo(form) && label->text().contains(QStringLiteral("cannot be empty"))) {
            errors << label->text();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(server.requests("POST", "/webapi/auth").size(), signIns);
    EXPECT_FALSE(openDialogs().empty()) << "the form stays open for the password";
}

// Both events start from a section instead of the menu, and neither involves a click: the shell
// has to leave the settings by itself.
TEST_F(SettingsShell, AnIncomingCallOrTheEndOfTheSessionLeavesTheSettings) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    open(QStringLiteral("/settings/about"));
    const auto call =
        testsupport::engineCommand({{"cmd", "incomingCall"}, {"from", "sip:102@demo.vats.test"}});
    // An answer without "ok" counts as a refusal, so a call that never started is reported here
    // and not as a missing route change.
    ASSERT_TRUE(call.value("ok", false)) << call.dump();
    EXPECT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); })) << route().toStdString();

    open(QStringLiteral("/settings/codecs"));
    // Clearing the state directly skips the menu and its request to the PBX, so the move to the
    // sign-in page has to follow from the state change alone.
    container().notifier(talvano::authorizationDataProvider).setState(nullptr);
    EXPECT_TRUE(waitUntil([this] { return route() == QStringLiteral("/login"); })) << route().toStdString();
}

} // namespace
