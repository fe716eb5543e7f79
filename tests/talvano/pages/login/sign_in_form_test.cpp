// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "sign_in_fixture.h"

#include "talvano/models/saved_auth_data.h"
#include "talvano/state/saved_sign_ins.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

using talvano::SavedAuthData;

namespace signintest {
namespace {

using Form = SignInTest;

// The window is maximized before the page opens, so the size and state checks below hold only if
// opening the page itself puts the window into its sign-in shape.
TEST_F(Form, WithoutSavedSignInsTheFormIsEmptyAndSetsTheSignInWindow) {
    controller.maximize();
    auto& login = openPage();

    EXPECT_FALSE(controller.isMaximized());
    EXPECT_EQ(controller.size(), QSize(360, 550));
    EXPECT_TRUE(controller.isPreventClose());
    EXPECT_EQ(container->read(talvano::endpointProvider), qs(server.endpoint()))
        << "the default API host setting";

    for (auto* field :
         {login.domainField(), login.usernameField(), login.passwordField(), login.proxyField()}) {
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(field->shownError());
    }
    EXPECT_EQ(login.domainField()->label(), QStringLiteral("VATS Domain"));
    EXPECT_EQ(login.usernameField()->label(), QStringLiteral("Username"));
    EXPECT_EQ(login.passwordField()->label(), QStringLiteral("Password"));
    EXPECT_EQ(login.proxyField()->label(), QStringLiteral("Proxy"));
    EXPECT_EQ(login.rememberBox()->text(), QStringLiteral("Remember me"));
    EXPECT_EQ(login.loginButton()->text(), QStringLiteral("Login"));
    EXPECT_TRUE(labelsOf(&login).contains(QStringLiteral("Authorization")));
    EXPECT_TRUE(labelsOf(&login).contains(QStringLiteral("Talvano")));
    EXPECT_TRUE(labelsOf(&login).contains(QStringLiteral("v.1.2.3")));
    // Nothing was saved in this test, so the three menus have no entries to offer and stay
    // disabled. SavedSignInsFillTheFormInTheirOrderAndFeedTheMenus covers the filled menus.
    EXPECT_FALSE(login.domainMenuButton()->isEnabled());
    EXPECT_FALSE(login.usernameMenuButton()->isEnabled());
    EXPECT_FALSE(login.proxyMenuButton()->isEnabled());
    EXPECT_FALSE(login.rememberBox()->isChecked());
    EXPECT_TRUE(login.passwordObscured());
    EXPECT_FALSE(login.captcha()->isVisible());
    EXPECT_FALSE(login.showsBlankArea());
    EXPECT_EQ(login.passwordField()->edit()->echoMode(), QLineEdit::Password);
}

// The keyboard alone reaches every field and the sign-in button, in the order they are shown.
TEST_F(Form, TabWalksTheFieldsToTheSignInButton) {
    auto& login = openPage();
    QWidget* window = login.window();
    window->show();
    window->activateWindow();
    // Qt reports a focus widget only while one of the program's windows is active. Without this
    // wait the key presses below could have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    login.domainField()->edit()->setFocus(Qt::TabFocusReason);
    QStringList walked;
    // The walk ends at the sign-in button or after 20 presses, so a focus cycle that misses the
    // button fails the expectation below instead of looping forever. The visited object names are
    // gathered for that failure's message.
    for (int i = 0; i < 20 && QApplication::focusWidget() != login.loginButton(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                               : QStringLiteral("-"));
    }
    EXPECT_EQ(QApplication::focusWidget(), login.loginButton())
        << walked.join(QLatin1Char(' ')).toStdString();
}

// Runs the cases on one fixture. Each opens its own page, submits an incomplete form, compares the
// marks and the window height, then types the marks away and expects the old height back.
TEST_F(Form, EmptyRequiredFieldsShowTheirErrorsAndGrowTheWindowByTwentyEach) {
    const struct {
        const char* domain;
        const char* user;
        const char* password;
        // These texts serve twice: as the expected mark of each field and, by the number that are
        // not empty, as the expected growth of the window.
        QStringList errors; // domain, username, password: "" for none
    } cases[] = {
        {"",
         "",
         "",
         {"Field vats domain cannot be empty", "Field username cannot be empty",
          "Field password cannot be empty"}},
        {"demo.vats.test", "", "x", {"", "Field username cannot be empty", ""}},
        {"demo.vats.test", "", "", {"", "Field username cannot be empty", "Field password cannot be empty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errors.join(QLatin1Char('|')).toStdString());
        // The previous page is dropped and the window set back to 360x550 before the next page
        // opens, so no case starts from the marks or the height of the one before.
        page.reset();
        controller.setSize(QSize(360, 550));
        auto& login = openPage();
        type(login.domainField(), QString::fromUtf8(c.domain));
        type(login.usernameField(), QString::fromUtf8(c.user));
        type(login.passwordField(), QString::fromUtf8(c.password));
        // Taken after typing and before the click, so the difference measured later comes from the
        // marks alone.
        const int before = controller.size().height();
        clickLogin();
        settle(2000ms);

        int shown = 0;
        const talvano::LoginTextField* fields[] = {login.domainField(), login.usernameField(),
                                                   login.passwordField()};
        for (int i = 0; i < 3; ++i) {
            const QString expected = c.errors[i];
            // A field without a mark gives no value. It is turned into a null QString, which
            // compares equal to the empty text in the table.
            EXPECT_EQ(fields[i]->shownError().value_or(QString()), expected) << i;
            shown += expected.isEmpty() ? 0 : 1;
        }
        // With 20 px for each mark, the first case has three and grows by 60, the second has one
        // and grows by 20, the third has two and grows by 40.
        EXPECT_EQ(controller.size().height(), before + 20 * shown);
        EXPECT_EQ(signInRequests(), 0u) << "an invalid form is not sent";
        EXPECT_FALSE(login.loading());

        // Typing into an empty field takes its error and its 20 px away.
        for (auto* field : {login.domainField(), login.usernameField(), login.passwordField()}) {
            // In all three cases the empty fields are exactly the marked ones, so a single letter
            // in each is enough to clear the form of errors.
            if (field->text().isEmpty()) {
                QTest::keyClicks(field->edit(), QStringLiteral("a"));
            }
        }
        settle(2000ms);
        for (auto* field : fields) {
            EXPECT_FALSE(field->shownError());
        }
        EXPECT_EQ(controller.size().height(), before);
    }
}

TEST_F(Form, AServerMarkOnThePasswordShowsOnItsFieldTakesTheFocusAndGoesWithTyping) {
    auto& login = openPage();
    // A line edit reports hasFocus() only when its window is the active one, so the window is
    // shown before the attempt that is to move the focus.
    window.show();
    fillForm(QStringLiteral("demo"), QStringLiteral("wrong"));
    clickLogin();
    ASSERT_TRUE(waitForAttemptEnd());
    settle();

    EXPECT_EQ(login.passwordField()->shownError(), QStringLiteral("Password: please check value"));
    EXPECT_FALSE(login.usernameField()->shownError());
    EXPECT_TRUE(login.passwordField()->edit()->hasFocus());
    EXPECT_TRUE(toasts.isEmpty()) << "field marks show no toast";
    EXPECT_FALSE(overlay->isVisible());

    // The letter goes into the domain field although the mark is on the password, which shows that
    // clearing is not tied to the marked field.
    QTest::keyClicks(login.domainField()->edit(), QStringLiteral("x"));
    settle();
    EXPECT_FALSE(login.passwordField()->shownError()) << "typing in any field removes every mark";
    // The page keeps the server's marks in apiErrors() as well as showing them on the fields. Both
    // must be emptied, or the two would disagree.
    EXPECT_TRUE(login.apiErrors().empty());
}

TEST_F(Form, EnterInAFieldSignsInAndDoesNotStartASecondAttemptWhileOneRuns) {
    // The answer is held back for 300 ms, which keeps the first attempt running while the second
    // key press and the click below arrive.
    server.script("POST", "/webapi/auth", fakepbx::ScriptedAnswer::delayed(300ms));
    auto& login = openPage();
    fillForm(QStringLiteral("demo"), password());
    QTest::keyClick(login.passwordField()->edit(), Qt::Key_Return);
    // Checked without waiting: the attempt has to be marked as running before the key event
    // returns, since that is what turns the next ones away.
    ASSERT_TRUE(login.loading());
    EXPECT_TRUE(overlay->isShowingStatus());
    EXPECT_EQ(overlay->text(), QStringLiteral("Loading..."));
    // Key_Enter is the key of the number pad and Key_Return the main one, so together the two
    // presses cover both keys, and two different fields.
    QTest::keyClick(login.usernameField()->edit(), Qt::Key_Enter);
    clickLogin();
    ASSERT_TRUE(waitUntil([&] { return container->read(talvano::authorizationDataProvider) != nullptr; }));
    settle();
    // Counted after the session has arrived and the page has settled, so a second request that
    // went out late would be included.
    EXPECT_EQ(signInRequests(), 1u);
}

TEST_F(Form, TheEyeButtonShowsATypedPasswordButNeverASavedOne) {
    SavedAuthData saved;
    saved.username = QStringLiteral("demo");
    saved.domain = QStringLiteral("demo.vats.test");
    saved.password = QStringLiteral("kept-secret");
    authDataBox->add(platform::StoreValue::record(saved));
    auto& login = openPage();

    ASSERT_EQ(login.passwordField()->text(), QStringLiteral("kept-secret"));
    EXPECT_TRUE(login.passwordObscured());
    EXPECT_FALSE(login.eyeButton()->isEnabled());
    // A disabled button ignores a mouse click as well as click(), so both ways of pressing it must
    // leave the password hidden.
    QTest::mouseClick(login.eyeButton(), Qt::LeftButton);
    login.eyeButton()->click();
    EXPECT_TRUE(login.passwordObscured()) << "a saved password is never revealed";

    // Once the user clears it and types a new one, the eye works.
    type(login.passwordField(), QStringLiteral("typed"));
    // Replacing the saved text lifts the restriction, because what the field now holds was typed
    // by the user in front of it.
    ASSERT_TRUE(login.eyeButton()->isEnabled());
    login.eyeButton()->click();
    EXPECT_FALSE(login.passwordObscured());
    EXPECT_EQ(login.passwordField()->edit()->displayText(), "typed");
    login.eyeButton()->click();
    EXPECT_TRUE(login.passwordObscured());
    // displayText() is what the field draws, while text() would still give the password. The five
    // letters of "typed" become five stars.
    EXPECT_EQ(login.passwordField()->edit()->displayText(), "*****") << "hidden as stars on every style";
}

// Builds a saved sign-in for the tests below. With a null proxy the member keeps its default
// instead of being assigned an empty text.
SavedAuthData record(const char* user, const char* domain, int used, const char* password = "",
                     const char* proxy = nullptr) {
    SavedAuthData r;
    r.username = QString::fromUtf8(user);
    r.domain = QString::fromUtf8(domain);
    r.used = used;
    r.password = QString::fromUtf8(password);
    if (proxy) {
        r.proxy = QString::fromUtf8(proxy);
    }
    return r;
}

TEST_F(Form, SavedSignInsFillTheFormInTheirOrderAndFeedTheMenus) {
    // The expected order is by use count, highest first: boris 5, carl 3, anna 1, dina 0. The
    // record named by the last credentials, if there is one, goes before all others. The first
    // record fills the form, and the user menu offers the users of its domain in the same order.
    const std::vector<SavedAuthData> stored = {
        record("anna", "one.test", 1, "", "10.0.0.1"),
        record("boris", "two.test", 5, "pw-b"),
        record("carl", "one.test", 3),
        record("dina", "two.test", 0),
    };
    const struct {
        std::optional<int> lastCredentials; // index into stored
        const char* filledUser;
        bool remember;
        QStringList domains;
        QStringList users;
    } cases[] = {
        {std::nullopt, "boris", false, {"two.test", "one.test"}, {"boris", "dina"}},
        {0, "anna", true, {"one.test", "two.test"}, {"anna", "carl"}},
        {3, "dina", true, {"two.test", "one.test"}, {"dina", "boris"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filledUser);
        // Starts over on the same fixture. The box is cleared right after it, so the records of
        // the previous case are not added a second time.
        restartProcess();
        authDataBox->clear();
        std::vector<std::int64_t> keys;
        for (const auto& r : stored) {
            // The setting names a record by its key in the box, not by its position in stored, so
            // the keys are collected to translate the index of the case.
            keys.push_back(*authDataBox->add(platform::StoreValue::record(r)));
        }
        if (c.lastCredentials) {
            settingsBox->put(talvano::saved_sign_ins::lastCredentialsKey,
                             static_cast<long long>(keys[*c.lastCredentials]));
        } else {
            settingsBox->deleteKey(talvano::saved_sign_ins::lastCredentialsKey);
        }
        // The proxy menu is fed from this list and not from the saved records: the entry chosen
        // from it at the end is p2.test, which no record has.
        settingsBox->put(talvano::saved_sign_ins::proxiesKey,
                         platform::StoreValue::List{QStringLiteral("p1.test"), QStringLiteral("p2.test")});
        auto& login = openPage();

        EXPECT_EQ(login.usernameField()->text(), QString::fromUtf8(c.filledUser));
        EXPECT_EQ(login.rememberBox()->isChecked(), c.remember);
        QStringList domains;
        for (auto* action : login.domainMenuButton()->menu()->actions()) {
            domains << action->text();
        }
        EXPECT_EQ(domains, c.domains) << "each domain once, in the sorted order";
        QStringList users;
        for (auto* action : login.usernameMenuButton()->menu()->actions()) {
            users << action->text();
        }
        EXPECT_EQ(users, c.users);
        EXPECT_TRUE(login.domainMenuButton()->isEnabled());
        EXPECT_TRUE(login.proxyMenuButton()->isEnabled());
        EXPECT_FALSE(login.autoLoginPending()) << "no automatic sign-in without the setting";
    }

    // Choosing a domain fills the form from that entry and offers its users.
    auto& login = *page;
    // The page of the last case is still open, with the order dina, boris, carl, anna and the
    // domains two.test, one.test. Entry 1 is therefore one.test, and carl (3) comes before anna
    // (1) there.
    login.domainMenuButton()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(login.domainField()->text(), QStringLiteral("one.test"));
    EXPECT_EQ(login.usernameField()->text(), QStringLiteral("carl"));
    EXPECT_EQ(login.proxyField()->text(), QString());
    QStringList users;
    for (auto* action : login.usernameMenuButton()->menu()->actions()) {
        users << action->text();
    }
    EXPECT_EQ(users, (QStringList{"carl", "anna"}));
    // The user menu was rebuilt for one.test, so entry 1 is now anna. Hers is the record with a
    // proxy, which has to appear in the field together with her name.
    login.usernameMenuButton()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(login.usernameField()->text(), QStringLiteral("anna"));
    EXPECT_EQ(login.proxyField()->text(), QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(login.passwordObscured());
    login.proxyMenuButton()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(login.proxyField()->text(), QStringLiteral("p2.test"));
}

// The saved users' drop-down opens from the button at the field's end; it opens under the field
// and stays inside the window instead of hanging over its right edge.
TEST_F(Form, TheSavedUsersDropDownOpensInsideTheWindow) {
    // The long user name makes the menu wide, so one that simply started at the button near the
    // right edge would reach out of the narrow window.
    authDataBox->add(platform::StoreValue::record(record("anna.with.a.rather.long.login", "one.test", 1)));
    authDataBox->add(platform::StoreValue::record(record("boris", "one.test", 2)));
    auto& login = openPage();
    QWidget* shown = login.window();
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    settle();
    QMenu* menu = login.usernameMenuButton()->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    // Stays empty if the menu never comes up, which the assertion after showMenu() turns into a
    // failure.
    QRect opened;
    // The button's menu runs its own loop: look at it once it is up, then close it.
    QTimer::singleShot(0, menu, [&] {
        (void)QTest::qWaitFor([&] { return menu->isVisible(); }, 2000);
        opened = menu->geometry();
        menu->close();
    });
    // This call returns only once the menu has closed. The timer has to be set up before it, as
    // nothing after this line runs while the menu is open.
    login.usernameMenuButton()->showMenu();
    ASSERT_FALSE(opened.isEmpty());
    // The geometry of a menu is in screen coordinates, so the window's rectangle is converted to
    // them before the two are compared.
    const QRect area(shown->mapToGlobal(QPoint(0, 0)), shown->size());
    EXPECT_TRUE(area.contains(opened))
        << "window " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height()
        << ", menu " << opened.x() << "," << opened.y() << " " << opened.width() << "x" << opened.height();
    const QWidget* field = login.usernameMenuButton()->parentWidget();
    // The menu may overlap the last pixel row of the field, hence the 1 taken off.
    EXPECT_GE(opened.top(), field->mapToGlobal(QPoint(0, field->height())).y() - 1) << "under the field";
}

// The steps build on one another, because the saved records outlive restartProcess(). demo is
// created with count 0, found again with 1 and then 2, while the number of records stays 1. ivanov
// is new and starts at 0 as the second record. The password is in the record only after a step
// that asked to remember it, so the third step also removes the one kept by the second.
TEST_F(Form, SignInsAreRememberedWithThePasswordOnlyWhenAsked) {
    const struct {
        const char* user;
        const char* domain;
        bool remember;
        std::size_t records;
        int usedOfIt;
        bool passwordKept;
    } steps[] = {
        {"demo", "demo.vats.test", false, 1, 0, false},
        {"demo", "demo.vats.test", true, 1, 1, true},
        {"demo", "demo.vats.test", false, 1, 2, false},
        {"ivanov", "demo.vats.test", true, 2, 0, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.user) + (s.remember ? " remembered" : " not remembered"));
        restartProcess();
        auto& login = openPage();
        fillForm(QString::fromUtf8(s.user), password(), QString::fromUtf8(s.domain));
        // The blanks around the proxy must be gone in the saved record, which is compared with the
        // trimmed text below.
        type(login.proxyField(), QStringLiteral(" 10.1.1.1 "));
        login.rememberBox()->setChecked(s.remember);
        clickLogin();
        ASSERT_TRUE(
            waitUntil([&] { return container->read(talvano::authorizationDataProvider) != nullptr; }));

        const auto all = talvano::saved_sign_ins::all(*authDataBox);
        ASSERT_EQ(all.size(), s.records);
        const auto it = std::find_if(all.begin(), all.end(), [&](const SavedAuthData& r) {
            return r.username == QString::fromUtf8(s.user);
        });
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->used, s.usedOfIt);
        EXPECT_EQ(it->password, s.passwordKept ? password() : QString());
        EXPECT_EQ(it->proxy, QStringLiteral("10.1.1.1"));
        EXPECT_EQ(it->domain, QString::fromUtf8(s.domain));
        // The last credentials hold the key of the remembered record. A sign-in that is not to be
        // remembered leaves them null, even when the step before had set them.
        const platform::StoreValue last = settingsBox->get(talvano::saved_sign_ins::lastCredentialsKey);
        if (s.remember) {
            EXPECT_EQ(last, platform::StoreValue(static_cast<long long>(*it->key)));
        } else {
            EXPECT_TRUE(last.isNull());
        }
        const auto session = container->read(talvano::authorizationDataProvider);
        EXPECT_EQ(session->userName, QString::fromUtf8(s.user));
        // The running session holds the password in either case. Remembering decides only about
        // the saved record.
        EXPECT_EQ(session->password, password());
        EXPECT_TRUE(session->token && !session->token->isEmpty());
        EXPECT_TRUE(authDataBox->isEncrypted());
    }
    EXPECT_FALSE(log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("eyJ")))
        << "a token reached the log";
}

// A record is identified by user and domain together. The form signs in to demo.vats.test, so the
// record of old.test keeps its count of 4 and a new one begins at 0.
TEST_F(Form, TheSameUserInAnotherDomainIsASecondRecord) {
    auto first = record("demo", "old.test", 4);
    authDataBox->add(platform::StoreValue::record(first));
    auto& login = openPage();
    fillForm(QStringLiteral("demo"), password());
    clickLogin();
    ASSERT_TRUE(waitUntil([&] { return container->read(talvano::authorizationDataProvider) != nullptr; }));
    const auto all = talvano::saved_sign_ins::all(*authDataBox);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].used, 4);
    EXPECT_EQ(all[1].domain, QStringLiteral("demo.vats.test"));
    EXPECT_EQ(all[1].used, 0);
    (void)login;
}

} // namespace
} // namespace signintest
