/*
 * Checks the home window's app bar: the presence colour of its band, the do-not-disturb block and
 * the user information. The colour table is tested on its own first, and the band test then
 * expects the same colours passed through shade(). In the widget tests showHome() builds the bar,
 * setPresence() feeds it, and results are read from the bar's accessors, the providers and the
 * recorded engine calls. Where a case needs a fresh bar, restart() comes first, then the old
 * window is deleted and the home shown again.
 */
#include "home_fixture.h"

#include "talvano/pages/app_bar/dnd_switch.h"
#include "talvano/pages/app_bar/info_bar.h"
#include "talvano/utils/status_color.h"

namespace {

using hometest::HomeTest;

// Works out the expected colour apart from the code under test. For 0xFFAAAAAA the lightness
// 170/255 = 0.667 drops to 0.467, a grey of about 0x77. For 0xFFE6E6E6 without darkening, 0.902 +
// 0.25 = 1.152 is clamped to 1.0, which gives white.
QColor shade(QRgb rgba, bool darken = true) {
    // The darkening the band uses: HSL lightness 0.2 lower (or 0.25 higher).
    float h = 0, s = 0, l = 0, a = 0;
    QColor::fromRgba(rgba).getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, s, std::clamp(l + (darken ? -0.2f : 0.25f), 0.0f, 1.0f), a);
}

// Upper and lower case spellings must give the same colour, while unknown text and no status at
// all fall back to the grey that away, busy and offline have.
TEST(StatusColorTest, EachStateHasItsColourWhateverItsCase) {
    const struct {
        std::optional<QString> status;
        QRgb colour;
    } cases[] = {
        {"op_aftercall", 0xFFFFA556}, {"op_connected", 0xFF0068B4}, {"OP_ALERTING", 0xFF0068B4},
        {"op_talking", 0xFF0068B4},   {"op_outbound", 0xFFE6E6E6},  {"OP_BREAK", 0xFFF86167},
        {"Online", 0xFF33A6F3},       {"ONLINE", 0xFF33A6F3},       {"op_away", 0xFFAAAAAA},
        {"busy", 0xFFAAAAAA},         {"Offline", 0xFFAAAAAA},      {"something else", 0xFFAAAAAA},
        {std::nullopt, 0xFFAAAAAA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.value_or("none").toStdString());
        EXPECT_EQ(talvano::pjStatusToColor(c.status), QColor::fromRgba(c.colour));
        EXPECT_EQ(talvano::getStatusColor(c.status), shade(c.colour));
        EXPECT_EQ(talvano::getStatusColor(c.status, false), shade(c.colour, false));
    }
    // Compares with a fixed colour instead of shade(), so an error of direction made in both
    // places would still be caught.
    EXPECT_LT(talvano::getStatusColor("online").lightness(), QColor(0xFF33A6F3).lightness());
}

// The expected band is the last colour the bar took up, not the colour of the present state. Going
// from Online to op_talking leaves it at 0xFF33A6F3 although the table above gives 0xFF0068B4 for
// talking, and op_break to op_aftercall stays at the initial grey because neither state moved the
// band.
TEST_F(HomeTest, TheBandTakesThePresenceColourOnlyForTheStatesThatSweep) {
    const struct {
        const char* name;
        const char* before;
        const char* after;
        QRgb band; // the state colour the band shows after the change
    } cases[] = {
        {"online to busy", "Online", "busy", 0xFFAAAAAA},
        {"busy to online", "busy", "Online", 0xFF33A6F3},
        {"online to away", "Online", "op_away", 0xFFAAAAAA},
        {"busy to ONLINE", "busy", "ONLINE", 0xFF33A6F3},
        {"online to talking: no sweep", "Online", "op_talking", 0xFF33A6F3},
        {"online to a break: no sweep", "Online", "op_break", 0xFF33A6F3},
        {"online to offline: no sweep", "Online", "Offline", 0xFF33A6F3},
        {"break to after-call: no sweep", "op_break", "op_aftercall", 0xFFAAAAAA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The band carries its colour from one presence to the next, so a reused bar would start a
        // case with the colour of the one before.
        restart();
        delete window;
        showHome();
        auto& bar = home->appBar();
        EXPECT_EQ(bar.barColor(), shade(0xFFAAAAAA)) << "no presence yet";
        setPresence(QString::fromLatin1(c.before));
        setPresence(QString::fromLatin1(c.after));
        EXPECT_FALSE(bar.isSweeping());
        EXPECT_EQ(bar.barColor(), shade(c.band));
        const QImage shot = bar.grab().toImage();
        // Samples two opposite corners of the painted bar, so a band that misses either of them
        // fails even if barColor() is right.
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, 1).rgb(), shade(c.band).rgb()) << "what the user sees";
        EXPECT_EQ(shot.pixelColor(1, shot.height() - 2).rgb(), shade(c.band).rgb());
    }
}

// The presence is matched with its exact case here, unlike in the colour table: Online shows the
// block and ONLINE does not. For an operator neither Online nor busy shows it.
TEST_F(HomeTest, DndBlockOnlyForUsersWhoAreOnlineOrBusy) {
    const struct {
        const char* name;
        bool isOperator;
        const char* presence;
        bool shown;
    } cases[] = {
        {"user online", false, "Online", true},    {"user busy", false, "busy", true},
        {"user ONLINE", false, "ONLINE", false},   {"user on a break", false, "op_break", false},
        {"user offline", false, "Offline", false}, {"operator online", true, "Online", false},
        {"operator busy", true, "busy", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        delete window;
        showHome(c.isOperator);
        setPresence(QString::fromLatin1(c.presence));
        EXPECT_EQ(home->appBar().dndBlock() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(home->appBar().dndBlock()->label().text(), "DND");
            EXPECT_TRUE(home->appBar().dndBlock()->switchButton().isVisible());
            EXPECT_EQ(home->appBar().dndBlock()->switchButton().height(), 30);
        }
    }
}

TEST_F(HomeTest, DndSwitchSetsDoNotDisturbAndPublishesBusyThenOnline) {
    showHome();
    setPresence(QStringLiteral("Online"));
    auto* block = home->appBar().dndBlock();
    ASSERT_NE(block, nullptr);
    auto& dnd = block->switchButton();
    EXPECT_FALSE(dnd.isChecked());
    const struct {
        bool on;
        const char* presence;
    } steps[] = {{true, "busy"}, {false, "Online"}, {true, "busy"}};
    // The list begins with Online because setPresence() above is recorded as a publish too; after
    // three clicks it reads Online, busy, Online, busy.
    QStringList expectedNotes{"Online"};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.presence);
        QTest::mouseClick(&dnd, Qt::LeftButton);
        settle();
        expectedNotes << QString::fromLatin1(s.presence);
        EXPECT_EQ(dnd.isChecked(), s.on);
        EXPECT_EQ(home->appBar().isSwitched(), s.on);
        EXPECT_EQ(container->read(talvano::doNotDisturbProvider), s.on);
        EXPECT_EQ(shownPresence(), s.presence);
        ASSERT_NE(home->appBar().dndBlock(), nullptr) << "still shown: the presence is online or busy";
    }
    QStringList notes;
    for (const auto& e : entriesOf("PresenceController.publish"))
        notes << QString::fromStdString(e["args"]["note"].get<std::string>());
    EXPECT_EQ(notes, expectedNotes) << "each switch is published through the engine";

    // A new app bar starts from the holder.
    restart();
    delete window;
    // With the provider already true, the bar must come up switched without a click. The block
    // itself needs a suitable presence, so busy is set before its button is examined.
    showHome(false, QStringLiteral("en"), {talvano::doNotDisturbProvider.overrideWithValue(true)});
    EXPECT_TRUE(home->appBar().isSwitched());
    setPresence(QStringLiteral("busy"));
    ASSERT_NE(home->appBar().dndBlock(), nullptr);
    EXPECT_TRUE(home->appBar().dndBlock()->switchButton().isChecked());
}

TEST_F(HomeTest, InfoBarShowsNameLoginAndPinInTheWindowsLanguage) {
    const struct {
        const char* lang;
        const char* name;
        const char* login;
        const char* pin;
    } cases[] = {{"en", "Name: ", "Username: ", "PIN: "}, {"ru", "Имя: ", "Логин: ", "Номер: "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        restart();
        delete window;
        showHome(false, QString::fromLatin1(c.lang));
        auto& info = home->appBar().infoBar();
        EXPECT_EQ(info.displayName(), "Анна Smith");
        EXPECT_EQ(info.login(), "100@demo.example");
        EXPECT_EQ(info.pin(), "4711");
        const auto labels = info.findChildren<QLabel*>();
        QStringList texts;
        for (QLabel* l : labels)
            texts << l->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.name))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.login)));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.pin)));
        EXPECT_EQ(info.nameValue().textFormat(), Qt::PlainText) << "a name from the PBX is plain text";
        EXPECT_LE(info.loginValue().width(), talvano::InfoBar::loginWidth);
        EXPECT_LE(home->appBar().settingsButton().geometry().right(), 425);
    }
}

// Without user settings there is no PIN to show. The session is replaced after the bar has been
// built, so the bar also has to follow a later sign-in.
TEST_F(HomeTest, InfoBarCutsALongLoginAndShowsDotsWithoutUserSettings) {
    userSettings.reset();
    showHome();
    auto s = apptest::session(QStringLiteral("a.very.long.login.name.of.someone"),
                              QStringLiteral("a-long-domain-name.example.org"));
    s->isOperator = false;
    signIn(s);
    settle();
    auto& info = home->appBar().infoBar();
    EXPECT_EQ(info.pin(), "...");
    EXPECT_EQ(info.login(), "a.very.long.login.name.of.someone@a-long-domain-name.example.org");
    // The cut affects the label's text alone: login() and the tooltip keep the full address. The
    // width is measured in the label's own font, as the cut depends on it.
    EXPECT_TRUE(info.loginValue().text().endsWith(QChar(0x2026))) << info.loginValue().text().toStdString();
    EXPECT_LE(info.loginValue().fontMetrics().horizontalAdvance(info.loginValue().text()),
              talvano::InfoBar::loginWidth);
    EXPECT_EQ(info.loginValue().toolTip(), info.login());
}

} // namespace
