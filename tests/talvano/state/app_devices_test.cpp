/*
 * Checks how the chosen audio and video devices pass between the notifier's state, the engine and
 * a store box with one entry per account. Sign-in reads the account's entry, selects what it can
 * in the engine and publishes the resulting names; the update methods carry a new choice to the
 * engine, the state and the box. The tests compare all three places and use the engine's journal
 * to show when no device was set.
 */
#include "app_state_fixture.h"

#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/video_controller.h"
#include "talvano/state/interface_state_holders.h"

namespace {

using apptest::AppStateTest;
using talvano::AppDevices;

class DevicesTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        makeContainer();
        // A fatal failure in SetUp keeps the test body from running, so the tests can take a
        // working engine for granted. It has to be active before sign-in, which reads and selects
        // devices in it.
        ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
        (void)devices(); // made before sign-in, as the audio page may
    }
    talvano::AppDevicesNotifier& devices() { return container->notifier(talvano::appDevicesProvider); }
    AppDevices current() { return container->read(talvano::appDevicesProvider); }
    // An account without an entry gives an empty map, not an error.
    platform::StoreValue::Map stored(const QString& fullId) {
        const auto value = devicesBox->get(fullId);
        return value.isNull() ? platform::StoreValue::Map{} : value.toMap();
    }
};

TEST_F(DevicesTest, FirstSignInTakesTheEngineCurrentDevicesAndStoresNothing) {
    EXPECT_EQ(current(), AppDevices{}) << "making the notifier loads nothing";
    signIn();
    // The order is capture, playback, ringing, video. The speakers appear twice because playback
    // and ringing are chosen separately.
    const AppDevices expected{QStringLiteral("Default microphone"), QStringLiteral("Default speakers"),
                              QStringLiteral("Default speakers"), QStringLiteral("Integrated camera")};
    EXPECT_EQ(current(), expected) << current().toString().toStdString();
    // Devices taken over from the engine are not a choice of the user, so nothing is written until
    // an update succeeds.
    EXPECT_TRUE(devicesBox->keys().empty());
}

TEST_F(DevicesTest, ChosenDevicesAreSelectedStoredAndAppliedAtTheNextSignIn) {
    signIn();
    EXPECT_TRUE(devices().updateCaptureDevice(QStringLiteral("USB headset microphone")));
    EXPECT_TRUE(devices().updatePlaybackDevice(QStringLiteral("USB headset")));
    EXPECT_TRUE(devices().updateRingingDevice(QStringLiteral("USB headset")));
    EXPECT_TRUE(devices().updateVideoDevice(QStringLiteral("USB camera")));
    const AppDevices chosen{QStringLiteral("USB headset microphone"), QStringLiteral("USB headset"),
                            QStringLiteral("USB headset"), QStringLiteral("USB camera")};
    EXPECT_EQ(current(), chosen);
    // The indexes count from 0 in the engine's device lists: 0 is the default and 1 the USB
    // device, so all three have moved.
    EXPECT_EQ(parlokit::ConfigurationController::getCurrentAudioDevicesIndex(), (parlokit::IntList{1, 1, 1}));
    EXPECT_EQ(parlokit::VideoController::getDefaultDevice(), "USB camera");
    // The entry's key is login@domain and its values are device names, not indexes, so a choice
    // does not depend on the order of the engine's list.
    const auto map = stored(QStringLiteral("100@demo.example"));
    EXPECT_EQ(map.at(QStringLiteral("capture")).toText(), "USB headset microphone");
    EXPECT_EQ(map.at(QStringLiteral("playback")).toText(), "USB headset");
    EXPECT_EQ(map.at(QStringLiteral("ringing")).toText(), "USB headset");
    EXPECT_EQ(map.at(QStringLiteral("video")).toText(), "USB camera");

    // A new engine starts on its defaults; signing in again selects the stored choice.
    restart();
    ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
    (void)devices();
    // Without this check the {1, 1, 1} after sign-in could be left over from the first engine and
    // would not prove that the store was read.
    EXPECT_EQ(parlokit::ConfigurationController::getCurrentAudioDevicesIndex(), (parlokit::IntList{0, 0, 0}));
    signIn();
    EXPECT_EQ(current(), chosen);
    EXPECT_EQ(parlokit::ConfigurationController::getCurrentAudioDevicesIndex(), (parlokit::IntList{1, 1, 1}));
    EXPECT_EQ(parlokit::VideoController::getDefaultDevice(), "USB camera");
}

TEST_F(DevicesTest, UnknownNamesChangeNeitherEngineStateNorStore) {
    signIn();
    const AppDevices before = current();
    const auto journalBefore = command({{"cmd", "journal"}})["entries"].size();
    EXPECT_FALSE(devices().updateCaptureDevice(QStringLiteral("Gone microphone")));
    EXPECT_FALSE(devices().updatePlaybackDevice(QStringLiteral("Gone speakers")));
    EXPECT_FALSE(devices().updateRingingDevice(QStringLiteral("Gone speakers")));
    EXPECT_FALSE(devices().updateVideoDevice(QStringLiteral("Gone camera")));
    EXPECT_EQ(current(), before);
    EXPECT_TRUE(devicesBox->keys().empty());
    // The journal also covers the sign-in above, so these empty lists show that signing in with
    // nothing stored selects no device either.
    for (const char* op :
         {"ConfigurationController.setAudioInputDevice", "ConfigurationController.setAudioOutputDevice",
          "ConfigurationController.setAudioRingtoneDevice", "VideoController.setDefaultDevice"})
        EXPECT_TRUE(entriesOf(op).empty()) << op;
    // The journal has grown meanwhile, so the empty lists above do not come from a journal that
    // stopped recording.
    EXPECT_GT(command({{"cmd", "journal"}})["entries"].size(), journalBefore);
}

TEST_F(DevicesTest, AStoredDeviceThatIsGoneFallsBackWithoutForgettingIt) {
    // Has to be written before sign-in, which is when the entry is read. It leaves out playback
    // and ringing, and its two names are judged separately: the microphone falls back while the
    // camera is still selected.
    devicesBox->put(QStringLiteral("100@demo.example"),
                    platform::StoreValue(
                        platform::StoreValue::Map{{QStringLiteral("capture"), QStringLiteral("Old mic")},
                                                  {QStringLiteral("video"), QStringLiteral("USB camera")}}));
    signIn();
    EXPECT_EQ(current().captureDevice, "Default microphone");
    EXPECT_EQ(current().videoDevice, "USB camera");
    // The fallback lives in the state only. Overwriting the entry would lose the user's choice
    // while the device is merely unplugged.
    EXPECT_EQ(stored(QStringLiteral("100@demo.example")).at(QStringLiteral("capture")).toText(), "Old mic");
}

TEST_F(DevicesTest, TwoAccountsKeepTheirOwnChoices) {
    signIn(apptest::session(QStringLiteral("100")));
    ASSERT_TRUE(devices().updateCaptureDevice(QStringLiteral("USB headset microphone")));
    // The account changes without a sign-out in between, so the new session alone must switch to
    // the other entry.
    signIn(apptest::session(QStringLiteral("200")));
    // Choosing the default by hand is a choice like any other and is stored, unlike the default
    // taken over at a first sign-in.
    ASSERT_TRUE(devices().updateCaptureDevice(QStringLiteral("Default microphone")));
    EXPECT_EQ(stored(QStringLiteral("100@demo.example")).at(QStringLiteral("capture")).toText(),
              "USB headset microphone");
    EXPECT_EQ(stored(QStringLiteral("200@demo.example")).at(QStringLiteral("capture")).toText(),
              "Default microphone");
    signIn(apptest::session(QStringLiteral("100")));
    EXPECT_EQ(current().captureDevice, "USB headset microphone");
    // Only the capture device was changed in this test, and position 1 of the list is where its
    // index is found.
    EXPECT_EQ(parlokit::ConfigurationController::getCurrentAudioDevicesIndex().value(1), 1);
}

TEST_F(DevicesTest, SignOutKeepsTheStateAndSliderLevelsStartAtFull) {
    signIn();
    ASSERT_TRUE(devices().updatePlaybackDevice(QStringLiteral("USB headset")));
    container->notifier(talvano::authorizationDataProvider).setState(nullptr);
    EXPECT_EQ(current().playbackDevice, "USB headset");
    // Nothing in this test sets the levels, so 100 is their starting value.
    EXPECT_EQ(container->read(talvano::inputVolumeProvider), 100);
    EXPECT_EQ(container->read(talvano::outputVolumeProvider), 100);
    EXPECT_EQ(talvano::toString(talvano::DeviceType::capture), "DeviceType.capture");
    EXPECT_EQ(
        AppDevices{}.toString(),
        "AppDevices(captureDevice: null, playbackDevice: null, ringingDevice: null, videoDevice: null)");
}

} // namespace
