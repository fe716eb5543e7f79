// The settings sub-pages and their rows, through the main window's router.
#include "settings_shell_fixture.h"

#include "parlokit/bindings/configuration_controller.h"
#include "talvano/pages/app_bar/glyph_button.h"
#include "talvano/pages/call_screen/detailed_call_control.h"
#include "talvano/pages/contacts/contact_groups.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/pages/menu/menu.h"
#include "talvano/pages/settings/about_settings.h"
#include "talvano/pages/settings/audio_settings.h"
#include "talvano/pages/settings/codecs.h"
#include "talvano/pages/settings/common_settings.h"
#include "talvano/pages/settings/notification_settings.h"
#include "talvano/pages/settings/setting_rows.h"
#include "talvano/pages/talvano_screen/talvano_screen.h"
#include "talvano/state/app_codecs_notifier.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/notification_center_notifier.h"
#include "talvano/state/notification_tab_provider.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"
#include "talvano/styles/palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {

using settingstest::SettingsShell;

// Returns the settings object of the running app. A write through it comes from outside the rows,
// which lets a test check that a row follows its key and not just its own clicks.
std::shared_ptr<talvano::Settings> settingsOf(platform::ProviderContainer& c) {
    return c.read(talvano::settingsProvider);
}

// Accepts a null parent and then returns null, so a page that failed to open shows up in the
// caller's own ASSERT_NE and does not crash here.
template <class T> T* findNamed(QWidget* in, const QString& name) {
    return in ? in->findChild<T*>(name) : nullptr;
}

// The codec list as "NAME:prio", in its order.
QStringList codecOrder(platform::ProviderContainer& c) {
    // Reads the notifier's state and not the widgets, so it tells what the app holds whatever the
    // page shows. An entry looks like OPUS:7, and a codec that is switched off has priority 0.
    QStringList out;
    for (const auto& entry : c.notifier(talvano::appCodecsProvider).state()) {
        out << talvano::getCodecName(entry.codec.id) + QLatin1Char(':') + QString::number(entry.codec.prio);
    }
    return out;
}

// The first descendant of a class without its own meta-object (findChild cannot tell those).
template <class T> T* descendant(QWidget* in) {
    // Asks for all plain widgets and sorts them out with dynamic_cast, which needs no Q_OBJECT in
    // T. The result is null if there is none, so callers assert on it.
    for (QWidget* w : in->findChildren<QWidget*>()) {
        if (auto* t = dynamic_cast<T*>(w)) {
            return t;
        }
    }
    return nullptr;
}

// Hands a left-button event straight to one widget, without working out which widget lies under
// the point. The point is in that widget's own coordinates, and buttons is what is held after the
// event, so a release passes NoButton.
void send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// Checks both directions between a row and its key: a user's choice reaches the store, and a value
// written elsewhere shows in the row. It ends with the one row that comes and goes with the state
// of the notification centre.
TEST_F(SettingsShell, CheckboxAndDropdownRowsFollowTheirKeyWhoeverWritesIt) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* common = body<talvano::CommonSettings>(QStringLiteral("/settings/common"));
    ASSERT_NE(common, nullptr);
    auto settings = settingsOf(container());
    // The rows' fields are found by object name, which is the kind of row followed by the settings
    // key.
    auto* autoRecord = findNamed<QCheckBox>(common, QStringLiteral("booleanSetting_autoRecord"));
    ASSERT_NE(autoRecord, nullptr);
    EXPECT_FALSE(autoRecord->isChecked()) << "the key is absent: its default shows";
    autoRecord->click();
    EXPECT_EQ(box("settings").get(QStringLiteral("autoRecord")), platform::StoreValue(true));
    // Written past the check box, so it can only clear if the row listens to the key.
    settings->setAutoRecord(false);
    EXPECT_FALSE(autoRecord->isChecked());

    auto* transport = findNamed<QComboBox>(common, QStringLiteral("dropdownSetting_transport"));
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->currentText(), QStringLiteral("UDP"));
    settings->setTransport(QStringLiteral("TCP"));
    EXPECT_EQ(transport->currentText(), QStringLiteral("TCP"));
    // A stored value no item stands for shows nothing chosen, and nothing is written for it.
    settings->setTransport(QStringLiteral("TLS"));
    EXPECT_EQ(transport->currentIndex(), -1);
    EXPECT_EQ(box("settings").get(QStringLiteral("transport")), platform::StoreValue(QStringLiteral("TLS")));
    // Emits the signal that a user's choice sends, because setting the index from code does not
    // emit activated. Item 0 is UDP, and it replaces the stored TLS.
    transport->activated(0);
    EXPECT_EQ(box("settings").get(QStringLiteral("transport")), platform::StoreValue(QStringLiteral("UDP")));

    auto* autoAnswer = findNamed<QComboBox>(common, QStringLiteral("dropdownSetting_autoAnswerSecs"));
    ASSERT_NE(autoAnswer, nullptr);
    EXPECT_EQ(autoAnswer->currentText(), QStringLiteral("No auto answer"));
    // The store gets the value that the item stands for and not its position: item 3 is written as
    // 15.
    autoAnswer->activated(3);
    EXPECT_EQ(box("settings").get(QStringLiteral("autoAnswerSecs")), platform::StoreValue(15));

    // The desktop notifications switch is there only while the centre is active or paused. The
    // test process has no session bus, so the centre starts in error.
    auto& centre = container().notifier(talvano::notificationCenterControllerProvider);
    settle(20);
    EXPECT_EQ(centre.state().state, talvano::NotificationCenterState::error);
    // isVisibleTo tells whether the place would show if the page did, so the answer does not
    // depend on the page being on screen.
    EXPECT_FALSE(common->notificationsPlace()->isVisibleTo(common));
    // False makes the centre active and true pauses it. The switch has to be there in both states,
    // otherwise a user could not undo the pause.
    for (const bool paused : {false, true}) {
        centre.pauseNotificationsCenter(paused);
        settle(20);
        EXPECT_TRUE(common->notificationsPlace()->isVisibleTo(common)) << paused;
    }
    EXPECT_EQ(common->rows().size(), 21u) << "the switch's place is a row either way";
}

// Follows one number field through typing and leaving. The store is written when the focus goes,
// and only if the text is valid and differs from what is stored.
TEST_F(SettingsShell, NumberRowsSaveOnFocusLossOnlyWhatIsValidAndDiffersFromTheStore) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* common = body<talvano::CommonSettings>(QStringLiteral("/settings/common"));
    ASSERT_NE(common, nullptr);
    auto* away = common->findChild<QLineEdit*>(QStringLiteral("textSetting_awaySecs"));
    auto* other = common->findChild<QLineEdit*>(QStringLiteral("textSetting_keepAliveInterval"));
    ASSERT_NE(away, nullptr);
    ASSERT_NE(other, nullptr);
    // The error text belongs to the row and not to the line edit, and the row is the field's
    // direct parent.
    auto* row = dynamic_cast<talvano::TextSetting*>(away->parentWidget());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(away->text(), QStringLiteral("320"));
    // Moves the focus to another field of the same page, which is what makes the row save. The
    // pause lets the change of focus be handled before the store is read.
    const auto leave = [&] {
        other->setFocus();
        settle(20);
    };
    // Reads the store anew at each call, so it can be used before and after a field is left.
    const auto stored = [this] { return box("settings").get(QStringLiteral("awaySecs")); };

    // An absent key: the shown default is saved the first time the field is left.
    away->setFocus();
    leave();
    EXPECT_EQ(stored(), platform::StoreValue(320));

    // The cases run in order and each starts from the value stored by the one before. 1234567
    // stops at five digits and stores 12345, and the empty field after it leaves that 12345 in
    // place.
    const struct {
        const char* name;
        const char* typed;
        const char* shown; // what the field holds afterwards
        platform::StoreValue after;
        bool error;
    } cases[] = {
        {"a number", "45", "45", platform::StoreValue(45), false},
        {"letters are refused while typing", "4a5", "45", platform::StoreValue(45), false},
        {"at most five digits", "1234567", "12345", platform::StoreValue(12345), false},
        {"an empty field saves nothing", "", "", platform::StoreValue(12345), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        away->setFocus();
        // Clears the old text first, so that what is typed does not join it. For the last case,
        // which types nothing, this is the whole edit.
        away->selectAll();
        QTest::keyClick(away, Qt::Key_Backspace);
        QTest::keyClicks(away, QString::fromLatin1(c.typed));
        // Text and error are checked before the field is left: letters and extra digits are
        // refused at the key, and the error shows as soon as the field is empty.
        EXPECT_EQ(away->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(!row->errorText().isEmpty(), c.error);
        leave();
        EXPECT_EQ(stored(), c.after);
        if (c.error) {
            EXPECT_EQ(row->errorText(), QStringLiteral("Field  cannot be empty"));
        }
    }
    // Left with the stored text: nothing is written.
    away->setFocus();
    away->selectAll();
    QTest::keyClicks(away, QStringLiteral("12345"));
    int writes = 0;
    // The watch starts after the typing, so the count covers the leaving of the field and nothing
    // earlier. It stays 0, because the 12345 in the field is already stored.
    auto watch = settingsOf(container())->observe(talvano::setting::awaySecs, [&writes] { ++writes; });
    leave();
    EXPECT_EQ(writes, 0);
}

// Choosing a language replaces the open page by a new one, so every pointer into the old page is
// void afterwards. The test looks the page and its fields up again.
TEST_F(SettingsShell, TheLanguageChangeShowsTheCommonPageAgainInTheNewLanguage) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* before = body<talvano::CommonSettings>(QStringLiteral("/settings/common"));
    ASSERT_NE(before, nullptr);
    auto* lang = findNamed<QComboBox>(before, QStringLiteral("dropdownSetting_lang"));
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(lang->currentData().toString(), QStringLiteral("en"));
    // Becomes null when the page is deleted, which gives the wait below a condition it can check
    // without touching a dead object.
    QPointer<talvano::CommonSettings> old = before;
    // The second item is Russian, as the stored value below confirms.
    lang->activated(1);
    ASSERT_TRUE(waitUntil([&] { return old.isNull(); })) << "the page is made anew";
    auto* after = page(QStringLiteral("/settings/common"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->title()->text(), QStringLiteral("Настройки приложения"));
    EXPECT_EQ(box("settings").get(QStringLiteral("lang")), platform::StoreValue(QStringLiteral("ru")));
    // Three entries mean that the new page took the old one's place. With a push there would be
    // four, and going back would lead to the old page.
    EXPECT_EQ(router()->pages().size(), 3u) << "home, the menu's place and the page: replaced, not pushed";
    auto* langAfter = findNamed<QComboBox>(after->body(), QStringLiteral("dropdownSetting_lang"));
    ASSERT_NE(langAfter, nullptr);
    EXPECT_EQ(langAfter->currentData().toString(), QStringLiteral("ru"));
    // Uses the button of the new page, to show that the replacement still leads back to the menu.
    QTest::mouseClick(after->backButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return route() == QStringLiteral("/settings"); }));
}

// Moving the level does four things at once: it stores the number, changes the description,
// scrolls to it, and changes what the running log lets through.
TEST_F(SettingsShell, TheLogLevelAppliesToTheRunningLogAndScrollsToItsDescription) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* common = body<talvano::CommonSettings>(QStringLiteral("/settings/common"));
    ASSERT_NE(common, nullptr);
    // Makes the window small enough for the page to need scrolling. The check of the bar's maximum
    // below guards this, since without any room the scroll checks would prove nothing.
    window()->resize(400, 500);
    settle();
    QScrollBar* bar = common->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    const QString logPath = support + QStringLiteral("/logs/ui-main.log");
    // Opens the file afresh each time, so it sees what has been written up to that moment. A file
    // that cannot be opened counts as not having the text.
    const auto logHas = [&](const QString& text) {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
    };
    EXPECT_EQ(common->logLevelDescription()->text(),
              QStringLiteral("Fatal errors + non-fatal errors + warnings"));
    // Sent while the level still ends at warnings, so this info message must stay out of the file.
    // The same kind of message after the change must get in.
    container().logger().info(QStringLiteral("probe-before"));

    // Set through the slider itself, so the path from the widget to the store and the log is
    // covered.
    common->logLevelSelector()->slider()->setValue(4);
    EXPECT_EQ(box("settings").get(QStringLiteral("logLevel")), platform::StoreValue(4));
    EXPECT_TRUE(common->logLevelDescription()->text().startsWith(
        QStringLiteral("Fatal errors + non-fatal errors + warnings + info messages")));
    // Waited for and not checked at once, because the scrolling need not be finished when setValue
    // returns.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }))
        << "the description comes into view";
    container().logger().info(QStringLiteral("probe-after"));
    EXPECT_FALSE(logHas(QStringLiteral("probe-before")));
    EXPECT_TRUE(logHas(QStringLiteral("probe-after")));

    // Back at the stored level: nothing scrolls.
    bar->setValue(0);
    // The fraction is dropped: 4.7 counts as level 4, which is the one already stored. The level
    // has not changed, so the page stays where it is. Rounding would have made it 5.
    common->logLevelSelector()->onChanged(4.7);
    settle();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(box("settings").get(QStringLiteral("logLevel")), platform::StoreValue(4));
}

// Opens the folder picker twice, first with no answer and then with a folder. The row shows and
// stores a folder only when one was picked.
TEST_F(SettingsShell, TheRecordsFolderTakesThePickedFolderAndACancelChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* common = body<talvano::CommonSettings>(QStringLiteral("/settings/common"));
    ASSERT_NE(common, nullptr);
    auto* chooser = descendant<talvano::RecordsPathChooser>(common);
    ASSERT_NE(chooser, nullptr);
    const QString before = chooser->field()->text();
    EXPECT_TRUE(before.endsWith(QStringLiteral("/Music/vpbx-records"))) << before.toStdString();
    // No chosen folder stands for a picker that the user cancels.
    desktop.chosenFolder.reset();
    QTest::mouseClick(chooser->chooseButton(), Qt::LeftButton);
    // Waits for both conditions: the picker counts as opened before the row has dealt with its
    // answer, and choosing turns false only after that.
    ASSERT_TRUE(waitUntil([&] { return desktop.pickerOpened == 1 && !chooser->choosing(); }));
    EXPECT_EQ(chooser->field()->text(), before);
    // The path in the field is a default that is only shown. A cancel must not write it to the
    // store.
    EXPECT_FALSE(box("settings").containsKey(QStringLiteral("recordsPath")));
    // The space in the name checks that the path is kept as it is.
    desktop.chosenFolder = QStringLiteral("/tmp/records here");
    QTest::mouseClick(chooser->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return desktop.pickerOpened == 2 && !chooser->choosing(); }));
    EXPECT_EQ(chooser->field()->text(), QStringLiteral("/tmp/records here"));
    EXPECT_EQ(box("settings").get(QStringLiteral("recordsPath")),
              platform::StoreValue(QStringLiteral("/tmp/records here")));
}

// Goes through the audio page from top to bottom: the lists of devices, the port range with its
// two stored numbers, the microphone sensitivity with its limits, and the noise switch.
TEST_F(SettingsShell, TheAudioPageChoosesTheEnginesDevicesAndKeepsItsRangesAndSensitivity) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* audio = body<talvano::AudioSettings>(QStringLiteral("/settings/audio"));
    ASSERT_NE(audio, nullptr);
    // Collects the texts of a list in order, so that one comparison covers both its content and
    // its sequence.
    const auto items = [](QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) {
            out << combo->itemText(i);
        }
        return out;
    };
    EXPECT_EQ(items(audio->captureDevices()), (QStringList{"Default microphone", "USB headset microphone"}));
    EXPECT_EQ(items(audio->playbackDevices()), (QStringList{"Default speakers", "USB headset"}));
    EXPECT_EQ(items(audio->ringingDevices()), (QStringList{"Default speakers", "USB headset"}));
    EXPECT_EQ(audio->videoDevices()->count(), 1);
    EXPECT_EQ(audio->videoDevices()->currentIndex(), 0) << "the camera the engine uses";

    // Emits what a choice by the user sends. The settle gives the engine's side time to follow
    // before the state is read.
    audio->captureDevices()->activated(1);
    settle();
    EXPECT_EQ(container().notifier(talvano::appDevicesProvider).state().captureDevice,
              QStringLiteral("USB headset microphone"));
    // The engine is asked as well as the app's state, so a choice that stopped halfway would show.
    // The -1 is returned if the list is too short and makes the check fail without an access past
    // the end.
    EXPECT_EQ(parlokit::ConfigurationController::getCurrentAudioDevicesIndex().value(1, -1), 1)
        << "the engine records from it";
    EXPECT_EQ(audio->captureDevices()->currentText(), QStringLiteral("USB headset microphone"));

    // The port range: 6000 to 7000 on a fresh store; dragging the end thumb to 10000.
    talvano::RtpPortSelector* ports = audio->portSelector();
    EXPECT_EQ(ports->currentValues(), (std::pair<int, int>{6000, 7000}));
    EXPECT_EQ(audio->portRangeText()->text(), QStringLiteral("From 6000 to 7000"));
    const int y = 20;
    // Presses on the end thumb where it stands for 7000, moves to the place of 10000 and lets go.
    // xOf turns a port into a position, so the test does not depend on the widget's width.
    send(ports, QEvent::MouseButtonPress, {ports->xOf(7000), y}, Qt::LeftButton);
    send(ports, QEvent::MouseMove, {ports->xOf(10000), y}, Qt::LeftButton);
    send(ports, QEvent::MouseButtonRelease, {ports->xOf(10000), y}, Qt::NoButton);
    // The range is stored as its start and its length, not as two ends. From 6000 to 10000 is kept
    // as 6000 and about 4000.
    const int start = box("settings").get(QStringLiteral("rtpStartPortRange")).toInteger();
    const int count = box("settings").get(QStringLiteral("rtpPortRage")).toInteger();
    EXPECT_EQ(start, 6000);
    // A pixel covers more than one port, so the exact end depends on the width. The length is
    // allowed to be 100 off but must be a multiple of 50.
    EXPECT_NEAR(count, 4000, 100) << "the end thumb lands within a step or two of the pointer";
    EXPECT_EQ(count % 50, 0);
    // The text shows start plus length, so it is built here from the length that was really
    // stored.
    EXPECT_EQ(audio->portRangeText()->text(), QStringLiteral("From 6000 to %1").arg(6000 + count));

    QSpinBox* sense = audio->microphoneSensitivity();
    // The sensitivity runs from 1 to 5. A step beyond either end leaves the value where it is and
    // does not wrap round.
    sense->setValue(5);
    sense->stepUp();
    EXPECT_EQ(sense->value(), 5);
    sense->setValue(1);
    sense->stepDown();
    EXPECT_EQ(sense->value(), 1);
    EXPECT_EQ(box("settings").get(QStringLiteral("microSense")), platform::StoreValue(1));

    auto* noise = audio->findChild<QCheckBox*>(QStringLiteral("booleanSetting_noise"));
    ASSERT_NE(noise, nullptr);
    noise->click();
    EXPECT_EQ(box("settings").get(QStringLiteral("noise")), platform::StoreValue(true));
}

// Each device row, after a choice made with the keyboard, shows the device the engine then
// uses: the chosen one when it opens, the one before when the engine refuses it.
TEST_F(SettingsShell, TheDeviceRowsShowWhatTheEngineUsesAfterEachChoice) {
    // The last device of each kind is also listed as unusable, so the engine offers it but refuses
    // to open it. That gives every list a choice that works at index 1 and one that fails at index
    // 2.
    const char* const engine = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
registration:
  delayMs: 50
devices:
  audioInput: ["Default microphone", "USB headset microphone", "Broken microphone"]
  audioOutput: ["Default speakers", "USB headset", "Broken speakers"]
  video: ["Integrated camera", "USB camera", "Broken camera"]
  unusable: ["Broken microphone", "Broken speakers", "Broken camera"]
)";
    ASSERT_NO_FATAL_FAILURE(startSignedIn(QStringLiteral("demo"), engine));
    auto* audio = body<talvano::AudioSettings>(QStringLiteral("/settings/audio"));
    ASSERT_NE(audio, nullptr);
    // The rows come in pairs and depend on their order. The first of a pair moves from 0 to 1 and
    // stays there. The second moves on to 2, is refused, and has to show 1 again.
    const struct {
        const char* row;
        QComboBox* (talvano::AudioSettings::*box)() const;
        int choose;
        int shown;
    } cases[] = {
        {"capture", &talvano::AudioSettings::captureDevices, 1, 1},
        {"capture refused", &talvano::AudioSettings::captureDevices, 2, 1},
        {"playback", &talvano::AudioSettings::playbackDevices, 1, 1},
        {"playback refused", &talvano::AudioSettings::playbackDevices, 2, 1},
        {"ringing", &talvano::AudioSettings::ringingDevices, 1, 1},
        {"ringing refused", &talvano::AudioSettings::ringingDevices, 2, 1},
        {"video", &talvano::AudioSettings::videoDevices, 1, 1},
        {"video refused", &talvano::AudioSettings::videoDevices, 2, 1},
    };
    EXPECT_EQ(audio->videoDevices()->currentIndex(), 0) << "the camera the engine uses at the start";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The case holds a pointer to the accessor and not to the widget, so the list is looked up
        // when its turn comes.
        QComboBox* box = (audio->*c.box)();
        box->setFocus();
        // The Down key moves by one item, so the list must stand just before the one to be chosen.
        // A pair that starts elsewhere stops the test here.
        ASSERT_EQ(box->currentIndex(), c.choose - 1);
        QTest::keyClick(box, Qt::Key_Down);
        settle();
        EXPECT_EQ(box->currentIndex(), c.shown) << box->currentText().toStdString();
    }
    // After all the refusals the app's state and the engine agree on the devices at index 1, so no
    // broken device is left behind in either.
    const auto& devices = container().notifier(talvano::appDevicesProvider).state();
    EXPECT_EQ(devices.captureDevice, QStringLiteral("USB headset microphone"));
    EXPECT_EQ(devices.playbackDevice, QStringLiteral("USB headset"));
    EXPECT_EQ(devices.videoDevice, QStringLiteral("USB camera"));
    EXPECT_EQ(parlokit::ConfigurationController::getCurrentAudioDevicesIndex(), (QList<int>{1, 1, 1}));
}

// Turning the wheel over the page scrolls it; a list, slider or number under the pointer
// changes only once it has the focus.
TEST_F(SettingsShell, TheWheelScrollsTheCommonPageAndChangesAValueOnlyWithTheFocus) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* common = body<talvano::CommonSettings>(QStringLiteral("/settings/common"));
    ASSERT_NE(common, nullptr);
    // Looked for by one of its items: this is the list that offers TCP.
    QComboBox* transport = nullptr;
    for (auto* combo : common->findChildren<QComboBox*>()) {
        if (combo->findText(QStringLiteral("TCP")) >= 0) {
            transport = combo;
        }
    }
    ASSERT_NE(transport, nullptr);
    auto* scroll = common->findChild<QScrollArea*>(QStringLiteral("commonSettingsScroll"));
    ASSERT_NE(scroll, nullptr);
    // Brings the list into view, as it would be with a pointer over it.
    scroll->ensureWidgetVisible(transport);
    settle();
    // Sends one notch of the wheel towards the user, which Qt gives as an angle of -120, to the
    // middle of the widget. If the widget ignores it, Qt passes it on to the parents, and so it
    // reaches the scroll area.
    const auto turn = [](QWidget* under) {
        const QPointF at(under->width() / 2.0, under->height() / 2.0);
        QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(under, &wheel);
    };
    // WheelFocus is made of several bits, so the whole mask is compared. A policy that accepts the
    // click and the tab key but not the wheel passes.
    EXPECT_NE(transport->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "the wheel gives it no focus";
    const int index = transport->currentIndex();
    const int scrolled = scroll->verticalScrollBar()->value();
    // The page needs room to go further down, otherwise it could not show that the wheel reached
    // it.
    ASSERT_LT(scrolled, scroll->verticalScrollBar()->maximum());
    turn(transport);
    settle();
    EXPECT_EQ(transport->currentIndex(), index) << "nothing changes under the pointer";
    EXPECT_GT(scroll->verticalScrollBar()->value(), scrolled) << "the page scrolls instead";

    auto* level = common->findChild<QSlider*>(QStringLiteral("logLevelSlider"));
    ASSERT_NE(level, nullptr);
    scroll->ensureWidgetVisible(level);
    const int before = level->value();
    // The slider is held to the same rule as the list, again without the focus.
    turn(level);
    EXPECT_EQ(level->value(), before);

    // The same turn of the wheel on the same list: the focus is the only thing that differs from
    // before.
    transport->setFocus();
    turn(transport);
    settle();
    EXPECT_NE(transport->currentIndex(), index) << "with the focus the wheel chooses";
}

// Takes the codec list through switching off, switching on, dragging and resetting. The priorities
// are tied to the places in the list, which is why a drag changes both the order and the numbers.
TEST_F(SettingsShell, TheCodecListStartsAtItsDefaultsReordersByHandleAndResetsToThem) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    // Three codecs start switched on, with priorities 7, 6 and 5. The four with 0 are off but
    // still have a row, which makes the seven rows checked below.
    const QStringList defaults{"OPUS:7", "G.711A:6", "G.711U:5", "G.722:0", "SPEEX:0", "H264:0", "VP8:0"};
    EXPECT_EQ(codecOrder(container()), defaults) << "a fresh installation fills the list from the engine";
    auto* page = body<talvano::Codecs>(QStringLiteral("/settings/codecs"));
    ASSERT_NE(page, nullptr);
    talvano::DraggableCodecs* list = page->list();
    ASSERT_EQ(list->rows().size(), 7u);
    EXPECT_FALSE(list->warning()->isVisibleTo(page));

    // Clearing the enabled boxes shows the warning once the last one goes.
    for (int i = 0; i < 3; ++i) {
        list->rows()[static_cast<std::size_t>(i)]->checkBox()->click();
        settle(20);
    }
    EXPECT_EQ(codecOrder(container()).mid(0, 3), (QStringList{"OPUS:0", "G.711A:0", "G.711U:0"}));
    EXPECT_TRUE(list->warning()->isVisibleTo(page));
    // One enabled codec is enough to take the warning away, and it gets back the 6 that goes with
    // the second place.
    list->rows()[1]->checkBox()->click();
    settle(20);
    EXPECT_FALSE(list->warning()->isVisibleTo(page));
    EXPECT_EQ(codecOrder(container())[1], QStringLiteral("G.711A:6"));
    list->rows()[0]->checkBox()->click();
    settle(20);

    // Dragging the top row's handle below the second swaps places and priorities.
    QLabel* handle = list->rows()[0]->handle();
    const QPoint grab(8, 8);
    // The distance from the top of the first row to 2 pixels above the bottom of the second. Moved
    // by that much, the dragged row has its top near the lower edge of the second, well past the
    // point of changing places.
    const int below = list->rows()[1]->geometry().bottom() - 2 - list->rows()[0]->geometry().top();
    send(handle, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    // The copy that follows the pointer exists from the press on, before any movement.
    EXPECT_NE(list->draggedCopy(), nullptr);
    send(handle, QEvent::MouseMove, grab + QPoint(0, below), Qt::LeftButton);
    send(handle, QEvent::MouseButtonRelease, grab + QPoint(0, below), Qt::NoButton);
    ASSERT_TRUE(waitUntil([this] { return codecOrder(container())[0] == QStringLiteral("G.711A:7"); }))
        << codecOrder(container()).join(' ').toStdString();
    // G.711A moves up and takes the 7 of the first place, and OPUS gets the 6 of the second.
    // G.711U was switched off above and keeps its 0.
    EXPECT_EQ(codecOrder(container()).mid(0, 3), (QStringList{"G.711A:7", "OPUS:6", "G.711U:0"}));
    // A press outside the handle (on the codec's name, on the row's margin) drags nothing: the
    // press goes to the widget a pointer there hits, as the window delivers it.
    QWidget* top = list->rows()[0];
    for (QWidget* target :
         {static_cast<QWidget*>(top->findChild<QLabel*>(QStringLiteral("codecName"))), top}) {
        ASSERT_NE(target, nullptr);
        ASSERT_NE(target, handle);
        // For the row itself the point lies in its margin, near the corner and off the widgets
        // inside it. For the name it is the middle of the label.
        const QPoint inside =
            target == top ? QPoint(4, 4) : QPoint(target->width() / 2, target->height() / 2);
        send(target, QEvent::MouseButtonPress, inside, Qt::LeftButton);
        send(target, QEvent::MouseMove, inside + QPoint(0, below), Qt::LeftButton);
        // Checked while the button is still held, because after a release there would be no copy
        // in either case.
        EXPECT_EQ(list->draggedCopy(), nullptr);
        send(target, QEvent::MouseButtonRelease, inside + QPoint(0, below), Qt::NoButton);
    }
    EXPECT_EQ(codecOrder(container()).mid(0, 2), (QStringList{"G.711A:7", "OPUS:6"})) << "the order stays";

    QTest::mouseClick(page->defaultButton(), Qt::LeftButton);
    // The reset asks first, so the dialog has to appear before its text and buttons can be read.
    ASSERT_TRUE(waitUntil([this] { return !openDialogs().empty(); }));
    EXPECT_TRUE(alertTexts().contains(
        QStringLiteral("Do you really want to reset codecs priorities to their default values?")));
    // The dialog is searched for the button with the text Ok, so the test does not rely on the
    // order of the buttons.
    auto buttons = openDialogs().front()->findChildren<QPushButton*>();
    QPushButton* ok = nullptr;
    for (auto* b : buttons) {
        if (b->text() == QStringLiteral("Ok")) {
            ok = b;
        }
    }
    ASSERT_NE(ok, nullptr);
    ok->click();
    // The reset brings back the order as well as the priorities, including the 5 of G.711U, which
    // was still switched off.
    EXPECT_TRUE(waitUntil([&] { return codecOrder(container()) == defaults; }))
        << codecOrder(container()).join(' ').toStdString();
    EXPECT_EQ(page->list()->rows().size(), 7u);
}

// Opens the page with a search and a tab left over from elsewhere, then follows the number of
// chosen users from ten up to the limit of 24 and back to 23. The store is compared with the state
// at both ends.
TEST_F(SettingsShell, TheSubscriptionsPageCountsTheChosenUsersAndStoresEveryChange) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    // Both values are set before the page opens. The page has to clear the search and choose the
    // presence tab by itself.
    container().notifier(talvano::searchQueryProvider).setState(QStringLiteral("ива"));
    container().notifier(talvano::notificationTabProvider).setState(talvano::SipNotificationType::dialog);
    auto* subs = body<talvano::NotificationSettings>(QStringLiteral("/settings/notifications"));
    ASSERT_NE(subs, nullptr);
    ASSERT_TRUE(waitUntil([this] { return container().read(talvano::searchQueryProvider).isEmpty(); }));
    EXPECT_EQ(container().read(talvano::notificationTabProvider), talvano::SipNotificationType::presence);
    EXPECT_EQ(subs->tabBar()->count(), 1);
    EXPECT_EQ(subs->tabBar()->tabText(0), QStringLiteral("Presence"));

    auto& buddies =
        container().notifier(talvano::buddyStorageProvider(talvano::SipNotificationType::presence));
    QLabel* count = subs->presenceTab()->countLine();
    // The list is stored under a key made of the account and the kind of subscription, so the test
    // reads the entry for presence only.
    const QString key = QStringLiteral("demo@demo.vats.test_presence");
    const auto stored = [&] {
        QStringList out;
        for (const auto& v : box("user_subs").get(key).toList()) {
            out << v.toText();
        }
        return out;
    };
    settle();
    // With ten chosen, a tap on a row of the page's own book subscribes an eleventh.
    for (int i = static_cast<int>(buddies.state().size()); i < 10; ++i) {
        buddies.buddyAction(QStringLiteral("user%1@demo.vats.test").arg(i, 2, 10, QLatin1Char('0')), true);
    }
    auto* book = subs->presenceTab()->contactList()->findChild<talvano::ContactGroups*>();
    ASSERT_NE(book, nullptr);
    // Finds the first entry that is a contact and can be clicked. A heading has no tile, and a
    // height of 0 means that the entry is not shown. The result is -1 if there is none.
    const auto firstRow = [&] {
        for (int i = 0; i < book->itemCount(); ++i) {
            if (book->tileAt(i) && book->itemRect(i).height() > 0) {
                return i;
            }
        }
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] { return book->itemCount() > 0; }));
    // If no contact can be seen, the first group is closed and a click on its heading opens it.
    // The click lands 100 pixels left of the middle, because the rectangle loses 200 on its right.
    if (firstRow() < 0 && book->groupAt(0)) {
        QTest::mouseClick(book->viewport(), Qt::LeftButton, Qt::NoModifier,
                          book->itemRect(0).adjusted(0, 0, -200, 0).center());
        // Waits for the group to finish opening as well, because the places of the rows still
        // change until then and a click could miss.
        ASSERT_TRUE(waitUntil([&] { return firstRow() >= 0 && !book->isExpanding(); }));
    }
    const int row = firstRow();
    ASSERT_GE(row, 0);
    QTest::mouseClick(book->viewport(), Qt::LeftButton, Qt::NoModifier,
                      book->itemRect(row).adjusted(0, 0, -200, 0).center());
    settle();
    // The page chose presence over the dialog kind left from before: its rows tick into the
    // presence list, whose limit of 24 leaves room for an eleventh.
    EXPECT_EQ(buddies.state().size(), 11u) << "a row within the limit subscribes";
    // The count alone could come from another user, so the clicked contact itself is looked up.
    EXPECT_TRUE(buddies.checkIfContactSubscribed(book->tileAt(row)->contact()));
    EXPECT_TRUE(container()
                    .notifier(talvano::buddyStorageProvider(talvano::SipNotificationType::dialog))
                    .state()
                    .empty());
    // Finds where the check box of this row is drawn. The rows are painted and are not widgets of
    // their own, so the tick is proved by the colour of a pixel just inside the box.
    const QRect box = book->partRect(row, {talvano::ContactTile::Part::checkbox, -1});
    EXPECT_EQ(book->viewport()->grab().toImage().pixelColor(box.topLeft() + QPoint(5, 5)),
              talvano::palette::primary.colorFor(talvano::homeDesign(container())))
        << "its check box is ticked";
    const int before = static_cast<int>(buddies.state().size());
    // Fills up from 11 to 24 with user11 to user23, names that the first loop, which stops at
    // user09, has not used.
    for (int i = before; i < 24; ++i) {
        buddies.buddyAction(QStringLiteral("user%1@demo.vats.test").arg(i, 2, 10, QLatin1Char('0')), true);
    }
    settle();
    EXPECT_EQ(count->text(), QStringLiteral("24 of 24 buddies chosen"));
    EXPECT_TRUE(count->styleSheet().contains(QStringLiteral("#CD3C14"))) << "red at the limit";
    EXPECT_EQ(stored().size(), 24);
    // Copied before the removal, because the entry in the set is gone after it and the name is
    // still needed for the last check.
    const QString gone = *buddies.state().begin();
    buddies.buddyAction(gone, false);
    settle();
    EXPECT_EQ(count->text(), QStringLiteral("23 of 24 buddies chosen"));
    // The red goes again as soon as there is room for one more.
    EXPECT_FALSE(count->styleSheet().contains(QStringLiteral("#CD3C14")));
    EXPECT_EQ(stored().size(), 23);
    EXPECT_FALSE(stored().contains(gone));

    // Going back clears the search again; from another page it stays.
    container().notifier(talvano::searchQueryProvider).setState(QStringLiteral("ив"));
    QTest::mouseClick(page()->backButton(), Qt::LeftButton);
    ASSERT_NE(page(QStringLiteral("/settings")), nullptr);
    EXPECT_TRUE(container().read(talvano::searchQueryProvider).isEmpty());
    // The search is cleared by leaving the subscriptions page and not by going back as such. The
    // same step from the about page leaves it alone.
    open(QStringLiteral("/settings/about"));
    container().notifier(talvano::searchQueryProvider).setState(QStringLiteral("ив"));
    QTest::mouseClick(page()->backButton(), Qt::LeftButton);
    ASSERT_NE(page(QStringLiteral("/settings")), nullptr);
    EXPECT_EQ(container().read(talvano::searchQueryProvider), QStringLiteral("ив"));
}

// Starts the app anew for each kind of site address. The link shows only for a web address, while
// the version and the logs button work in every case.
TEST_F(SettingsShell, TheAboutPageShowsTheVersionOpensTheLogsFolderAndLinksOnlyAGivenSite) {
    const struct {
        const char* name;
        std::optional<QString> site;
        bool linked;
    } cases[] = {
        {"no site set", std::nullopt, false},
        {"a web site", QStringLiteral("https://www.example.org/talvano"), true},
        {"not a web address", QStringLiteral("file:///etc"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties what the desktop has recorded, so that the counts of 1 below hold for each case
        // and not just for the first.
        desktop = {};
        ASSERT_NO_FATAL_FAILURE(
            startSignedIn(QStringLiteral("demo"), settingstest::workingEngine, [&c](platform::Store& store) {
                // Writes the address into the store while the app is being started, so the page
                // finds it when it opens. With no address the key stays absent, which is not the
                // same as an empty text.
                if (c.site) {
                    store.openBox(QStringLiteral("settings")).put(QStringLiteral("siteUrl"), *c.site);
                }
            }));
        auto* about = body<talvano::AboutSettings>(QStringLiteral("/settings/about"));
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->version()->text(), QStringLiteral("Talvano, version 1.2.3"));
        // The third case has an address, but one that starts with file:, so the link stays hidden
        // just as with no address at all.
        EXPECT_EQ(about->siteLink()->isVisibleTo(about), c.linked);
        if (c.linked) {
            QTest::mouseClick(about->siteLink(), Qt::LeftButton);
            ASSERT_EQ(desktop.opened.size(), 1u);
            EXPECT_EQ(desktop.opened[0], QUrl(*c.site));
        }
        QTest::mouseClick(about->logsButton(), Qt::LeftButton);
        ASSERT_EQ(desktop.folders.size(), 1u);
        // The folder that opens is the one above logs, so the check after it makes sure that logs
        // is really inside.
        EXPECT_EQ(desktop.folders[0], support);
        EXPECT_TRUE(QFile::exists(desktop.folders[0] + QStringLiteral("/logs")));
        // Takes down this case's app first and then resets the engine, so the next turn of the
        // loop can sign in from the beginning.
        hub.reset();
        testsupport::resetEngineStandIn();
    }
}

// The call screen has the details pane right of the 425-pixel pane of the pages and nothing of
// that pane: with the window narrowed to the pages' width (what an operator's window is when the
// desktop does not maximise it) a call leaves the settings page whole and uncovered.
TEST_F(SettingsShell, ACallInANarrowWindowLeavesTheSettingsPageWholeAndUncovered) {
    // Shows the details pane, narrows the window to the width of the pages, places a call and
    // opens a settings page. The two must not overlap, and the call screen gets its room back once
    // the window is wide again.
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    talvano::Menu* menu = nullptr;
    for (QWidget* w : window()->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<talvano::Menu*>(w)) {
            menu = found;
        }
    }
    ASSERT_NE(menu, nullptr);
    // The toggle in the menu shows the pane. The test needs it shown, or the call screen would
    // have no place that could get in the way.
    QTest::mouseClick(&menu->paneToggle(), Qt::LeftButton);
    ASSERT_FALSE(container().read(talvano::isDetailsPanelHidden));
    settle(600); // the window widens to show the pane
    // Narrowed only after the pause above, because the widening would otherwise still be going on
    // and undo this size.
    window()->resize(talvano::TalvanoScreen::leftPaneWidth, window()->height());
    auto& app = container().notifier(talvano::appStateControllerProvider);
    // The id -1 means that the call could not be placed.
    ASSERT_NE(
        app.placeCall(talvano::CallDetails::unknown(QStringLiteral("205"), QStringLiteral("demo.vats.test"))),
        QStringLiteral("-1"));
    // The details pane holds whatever page was last put there, so the cast also checks that the
    // call has brought up its own screen.
    auto* screen =
        qobject_cast<talvano::DetailedCallControl*>(container().read(talvano::detailsProvider).data());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->body() != nullptr; }));
    auto* settings = open(QStringLiteral("/settings/common"));
    ASSERT_NE(settings, nullptr);
    settle();

    talvano::TalvanoScreen* shell = nullptr;
    // Climbs from the page to the first parent that is the shell, so the shell checked is the one
    // that really holds this page.
    for (QWidget* w = settings; w && !shell; w = w->parentWidget()) {
        shell = dynamic_cast<talvano::TalvanoScreen*>(w);
    }
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->detailsPage(), nullptr) << "the pane is shown";
    // Gives a widget's place in the coordinates of the window. The page and the call screen have
    // different parents, and only like this can their places be compared.
    const auto inWindow = [this](QWidget* w) { return QRect(w->mapTo(window(), QPoint(0, 0)), w->size()); };
    EXPECT_EQ(shell->leftPane().width(), talvano::TalvanoScreen::leftPaneWidth);
    EXPECT_EQ(inWindow(settings).left(), 0);
    // One pixel may go to the divider between the panes.
    EXPECT_GE(inWindow(settings).width(), talvano::TalvanoScreen::leftPaneWidth - 1) << "the divider aside";
    const QRect call = inWindow(screen);
    // Either is fine: a call screen with no size at all, or one that lies wholly beside the page.
    EXPECT_TRUE(call.isEmpty() || !call.intersects(inWindow(settings)))
        << "the call screen at x " << call.left() << ", " << call.width() << " wide";
    EXPECT_GE(inWindow(shell->detailsPage()).left(), talvano::TalvanoScreen::leftPaneWidth);

    // Widened again, the call screen has the room right of the page.
    window()->resize(1225, window()->height());
    settle();
    EXPECT_EQ(inWindow(screen).left(), talvano::TalvanoScreen::leftPaneWidth);
    EXPECT_EQ(inWindow(screen).width(), 1225 - talvano::TalvanoScreen::leftPaneWidth);
    EXPECT_EQ(inWindow(settings).left(), 0);
}

} // namespace
