/*
 * Checks the settings object against a real store: defaults on an empty box, writes by named
 * setter and by key descriptor, wrong stored types, change listeners, the broker password and use
 * after the container has ended. Tests reach it through the provider container, then look past it
 * into the raw boxes, the recorded log and the hook counters to see what really happened. Tables
 * of cases turn values into text, so one loop can compare ints, bools and strings. Tests that
 * reopen the store must build a new container before they read settings again, because the old one
 * is dropped and the box pointers change.
 */
#include "talvano_state_fixture.h"

#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <variant>

using talvano::Settings;
namespace keys = talvano::settings_keys;

namespace {

// The container is declared after the fixture and so is destroyed before it, while the store and
// the boxes its overrides point to still exist.
struct SettingsTest : ::testing::Test {
    talvanotest::StateFixture fx;
    std::unique_ptr<platform::ProviderContainer> container = fx.make();
    // Reads the provider anew at each call, so it follows whatever container a test has put in
    // place. The container must not be null here: after a reset, tests use a shared pointer they
    // took earlier.
    Settings& settings() { return *container->read(talvano::settingsProvider); }
};

// Every read as text, so one table covers all the types.
struct ReadCase {
    const char* name;
    std::function<QString(const Settings&)> read;
    QString expected;
};

// Gives the same words the expected tables use, so a bool can't be mistaken for a number such as
// 1.
QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The expected texts are written out by hand rather than taken from the code under test, so a
// changed default fails here. The account URL shows three slashes because its host part comes from
// the endpoint, which is empty in a fresh container. The wrong-type test walks this table too.
const std::vector<ReadCase>& defaultCases() {
    static const std::vector<ReadCase> cases = {
        {"awaySecs", [](const Settings& s) { return QString::number(s.awaySecs()); }, "320"},
        {"presence", [](const Settings& s) { return flag(s.presence()); }, "true"},
        {"downloadsPath", [](const Settings& s) { return s.downloadsPath(); }, "/engine/home/Downloads"},
        {"accountUrl", [](const Settings& s) { return s.accountUrl(); }, "https:///lk_new/#/user?talvano"},
        {"lang", [](const Settings& s) { return s.lang(); }, "ru"},
        {"systemNotifications", [](const Settings& s) { return flag(s.systemNotifications()); }, "true"},
        {"autoLogin", [](const Settings& s) { return flag(s.autoLogin()); }, "false"},
        {"logLevel", [](const Settings& s) { return QString::number(s.logLevel()); }, "3"},
        {"recordsPath", [](const Settings& s) { return s.recordsPath(); }, "/engine/home/Music/vpbx-records"},
        {"rtpStartPortRange", [](const Settings& s) { return QString::number(s.rtpStartPortRange()); },
         "6000"},
        {"rtpPortRage", [](const Settings& s) { return QString::number(s.rtpPortRage()); }, "1000"},
        {"keepAliveType", [](const Settings& s) { return s.keepAliveType(); }, "udp"},
        {"keepAliveInterval", [](const Settings& s) { return QString::number(s.keepAliveInterval()); }, "15"},
        {"regExpiresSec", [](const Settings& s) { return QString::number(s.regExpiresSec()); }, "320"},
        {"transport", [](const Settings& s) { return s.transport(); }, "UDP"},
        {"afterCallTimeAfterOutgoing",
         [](const Settings& s) { return QString::number(s.afterCallTimeAfterOutgoing()); }, "30"},
        {"autoAnswerSecs", [](const Settings& s) { return QString::number(s.autoAnswerSecs()); }, "-1"},
        {"autoRecord", [](const Settings& s) { return flag(s.autoRecord()); }, "false"},
        {"microSense", [](const Settings& s) { return QString::number(s.microSense()); }, "3"},
        {"noise", [](const Settings& s) { return flag(s.noise()); }, "false"},
        {"noiseCancel", [](const Settings& s) { return flag(s.noiseCancel()); }, "true"},
        {"autoVolume", [](const Settings& s) { return flag(s.autoVolume()); }, "true"},
        {"apiHost", [](const Settings& s) { return s.apiHost(); }, ""},
        {"brokerUser", [](const Settings& s) { return s.brokerUser(); }, ""},
        {"brokerPassword", [](const Settings& s) { return s.brokerPassword(); }, ""},
    };
    return cases;
}

TEST_F(SettingsTest, FreshBoxReadsEveryDefaultAndWritesNothing) {
    for (const auto& c : defaultCases()) {
        EXPECT_EQ(c.read(settings()), c.expected) << c.name;
    }
    // Reading a default must not store it. Otherwise a default computed from the home folder or
    // the endpoint would be frozen at its first value.
    EXPECT_TRUE(fx.settingsBox->isEmpty());
    EXPECT_TRUE(fx.secretsBox->isEmpty());
    EXPECT_TRUE(fx.log.warnings.isEmpty()) << fx.log.warnings.join('\n').toStdString();
}

// One write per key: the stored key, the stored value and the value read back.
struct WriteCase {
    const char* name;
    QString storedKey;
    std::function<void(Settings&)> write;
    std::function<QString(const Settings&)> read;
    // Compared with the raw box content, so the type counts as well: a setting written as 0 must
    // be stored as a number, not as the text "0".
    platform::StoreValue stored;
    QString expected;
};

// Each value differs from the default, so a write that was lost can't pass as a default read.
// Several are 0 or false on purpose: awaySecs goes from 320 to 0, and a reader that took 0 for
// "nothing stored" would give 320 again.
std::vector<WriteCase> writeCases() {
    return {
        {"awaySecs", keys::awaySecs, [](Settings& s) { s.setAwaySecs(0); },
         [](const Settings& s) { return QString::number(s.awaySecs()); }, 0, "0"},
        {"presence", keys::presence, [](Settings& s) { s.setPresence(false); },
         [](const Settings& s) { return flag(s.presence()); }, false, "false"},
        {"downloadsPath", keys::downloadsPath, [](Settings& s) { s.setDownloadsPath("/data/in"); },
         [](const Settings& s) { return s.downloadsPath(); }, "/data/in", "/data/in"},
        {"lang", keys::lang, [](Settings& s) { s.setLang("en"); }, [](const Settings& s) { return s.lang(); },
         "en", "en"},
        {"systemNotifications", keys::systemNotifications,
         [](Settings& s) { s.setSystemNotifications(false); },
         [](const Settings& s) { return flag(s.systemNotifications()); }, false, "false"},
        {"autoLogin", keys::autoLogin, [](Settings& s) { s.setAutoLogin(true); },
         [](const Settings& s) { return flag(s.autoLogin()); }, true, "true"},
        {"logLevel", keys::logLevel, [](Settings& s) { s.setLogLevel(5); },
         [](const Settings& s) { return QString::number(s.logLevel()); }, 5, "5"},
        {"recordsPath", keys::recordsPath, [](Settings& s) { s.setRecordsPath("/rec"); },
         [](const Settings& s) { return s.recordsPath(); }, "/rec", "/rec"},
        {"rtpStartPortRange", keys::rtpStartPortRange, [](Settings& s) { s.setRtpStartPortRange(10000); },
         [](const Settings& s) { return QString::number(s.rtpStartPortRange()); }, 10000, "10000"},
        {"rtpPortRage", keys::rtpPortRage, [](Settings& s) { s.setRtpPortRage(200); },
         [](const Settings& s) { return QString::number(s.rtpPortRage()); }, 200, "200"},
        {"keepAliveType", keys::keepAliveType, [](Settings& s) { s.setKeepAliveType("sip_options"); },
         [](const Settings& s) { return s.keepAliveType(); }, "sip_options", "sip_options"},
        {"keepAliveInterval", keys::keepAliveInterval, [](Settings& s) { s.setKeepAliveInterval(30); },
         [](const Settings& s) { return QString::number(s.keepAliveInterval()); }, 30, "30"},
        // The key says minutes; it holds the seconds as they are.
        {"regExpiresSec", QStringLiteral("regExpiresMin"), [](Settings& s) { s.setRegExpiresSec(600); },
         [](const Settings& s) { return QString::number(s.regExpiresSec()); }, 600, "600"},
        {"transport", keys::transport, [](Settings& s) { s.setTransport("TCP"); },
         [](const Settings& s) { return s.transport(); }, "TCP", "TCP"},
        {"afterCallTimeAfterOutgoing", keys::afterCallTimeAfterOutgoing,
         [](Settings& s) { s.setAfterCallTimeAfterOutgoing(0); },
         [](const Settings& s) { return QString::number(s.afterCallTimeAfterOutgoing()); }, 0, "0"},
        {"autoAnswerSecs", keys::autoAnswerSecs, [](Settings& s) { s.setAutoAnswerSecs(0); },
         [](const Settings& s) { return QString::number(s.autoAnswerSecs()); }, 0, "0"},
        {"autoRecord", keys::autoRecord, [](Settings& s) { s.setAutoRecord(true); },
         [](const Settings& s) { return flag(s.autoRecord()); }, true, "true"},
        {"microSense", keys::microSense, [](Settings& s) { s.setMicroSense(5); },
         [](const Settings& s) { return QString::number(s.microSense()); }, 5, "5"},
        {"noise", keys::noise, [](Settings& s) { s.setNoise(true); },
         [](const Settings& s) { return flag(s.noise()); }, true, "true"},
        {"noiseCancel", keys::noiseCancel, [](Settings& s) { s.setNoiseCancel(false); },
         [](const Settings& s) { return flag(s.noiseCancel()); }, false, "false"},
        {"autoVolume", keys::autoVolume, [](Settings& s) { s.setAutoVolume(false); },
         [](const Settings& s) { return flag(s.autoVolume()); }, false, "false"},
        {"apiHost", keys::apiHost, [](Settings& s) { s.setApiHost("pbx.example.test"); },
         [](const Settings& s) { return s.apiHost(); }, "pbx.example.test", "pbx.example.test"},
        {"brokerUser", keys::brokerUser, [](Settings& s) { s.setBrokerUser("operator"); },
         [](const Settings& s) { return s.brokerUser(); }, "operator", "operator"},
    };
}

TEST_F(SettingsTest, EveryWriteStoresUnderItsKeyAndSurvivesReopening) {
    for (const auto& c : writeCases()) {
        c.write(settings());
        // The raw box is checked before the getter, since a setter and getter sharing the same
        // wrong key would still agree with each other.
        EXPECT_EQ(fx.settingsBox->get(c.storedKey), c.stored) << c.name;
        EXPECT_EQ(c.read(settings()), c.expected) << c.name;
    }
    // The setter is named for seconds but its value goes under the minutes key, and no second copy
    // may appear under the seconds name.
    EXPECT_FALSE(fx.settingsBox->containsKey(QStringLiteral("regExpiresSec")));

    // This resets the container and replaces the box pointers, so a new container has to be made
    // before settings() is called again. The second loop then reads what came back from disk.
    fx.reopenStore(container);
    container = fx.make();
    for (const auto& c : writeCases()) {
        EXPECT_EQ(c.read(settings()), c.expected) << c.name << " after reopening";
    }
}

TEST_F(SettingsTest, RegExpiresSecReadsTheMinutesKey) {
    // Both keys are filled with different numbers, so the result tells which one was read: 90
    // comes from the minutes key, unconverted, and 1 would mean the other key was used.
    fx.settingsBox->put(QStringLiteral("regExpiresMin"), 90);
    fx.settingsBox->put(QStringLiteral("regExpiresSec"), 1);
    EXPECT_EQ(settings().regExpiresSec(), 90);
}

TEST_F(SettingsTest, AwaySecsStoresBeforeRestartingTheAwayTimer) {
    settings().setAwaySecs(0);
    settings().setAwaySecs(45);
    EXPECT_EQ(fx.awayTimerRestarts, 2);
    // The hook records what the box holds while it runs. Storing first gives 0 and then 45; if the
    // hook ran first, it would see no value and then 0. The size is asserted because the next
    // lines index into the vector.
    ASSERT_EQ(fx.awaySecsSeenByHook.size(), 2u);
    EXPECT_EQ(fx.awaySecsSeenByHook[0], platform::StoreValue(0));
    EXPECT_EQ(fx.awaySecsSeenByHook[1], platform::StoreValue(45));
}

TEST_F(SettingsTest, AwaySecsWithoutAHookOnlyStores) {
    auto overrides = fx.shellOverrides();
    // The position follows the order of the list in shellOverrides, so a change to that order must
    // be repeated here.
    overrides.erase(overrides.begin() + 3); // the away timer hook
    container = fx.make(overrides);
    // With no hook provided the write must still succeed: 10 is stored and read back, and the
    // fixture's counter stays at 0 because nothing calls it.
    settings().setAwaySecs(10);
    EXPECT_EQ(settings().awaySecs(), 10);
    EXPECT_EQ(fx.awayTimerRestarts, 0);
}

TEST_F(SettingsTest, LangSetsTheLanguageCodeAfterStoring) {
    EXPECT_EQ(container->read(talvano::langCodeProvider), std::optional<QString>("ru"));
    std::vector<platform::StoreValue> storedWhenHeard;
    // The callback reads the box at the moment it is notified. Finding "en" there proves that the
    // setting was stored before the language code changed, so a listener that reads the setting
    // gets the new language.
    auto subscription = container->listen(talvano::langCodeProvider, [&](const std::optional<QString>& code) {
        storedWhenHeard.push_back(fx.settingsBox->get(keys::lang));
        EXPECT_EQ(code, std::optional<QString>("en"));
    });
    settings().setLang("en");
    // One write must give one notification; a second would mean listeners do their work twice.
    ASSERT_EQ(storedWhenHeard.size(), 1u);
    EXPECT_EQ(storedWhenHeard[0], platform::StoreValue("en"));
    EXPECT_EQ(container->read(talvano::langCodeProvider), std::optional<QString>("en"));
}

TEST_F(SettingsTest, LanguageCodeStartsFromTheStoredSetting) {
    // The value goes in before this container's first read of the language code, so the provider
    // has to take its starting state from the box and not from the "ru" default.
    fx.settingsBox->put(keys::lang, "en");
    EXPECT_EQ(container->read(talvano::langCodeProvider), std::optional<QString>("en"));
}

TEST_F(SettingsTest, DesignStoresKorvelWhateverIsPassedAndInstallsTheSets) {
    const auto icons = container->read(talvano::iconStorageProvider);
    const auto design = container->read(talvano::designStorageProvider);
    // Asserted first, because the checks after the write prove nothing if the sets were installed
    // already.
    ASSERT_FALSE(icons->isInstalled());
    ASSERT_FALSE(design->isInstalled());

    // Passes a design other than the one expected in the box: velmor goes in and korvel must be
    // stored.
    settings().setDesign(talvano::Design::velmor);

    const platform::StoreValue stored = fx.settingsBox->get(keys::design);
    // Has to stop the test when the stored value isn't a design, since the next line dereferences
    // the pointer.
    ASSERT_NE(stored.as<talvano::Design>(), nullptr);
    EXPECT_EQ(*stored.as<talvano::Design>(), talvano::Design::korvel);
    EXPECT_TRUE(icons->isInstalled());
    EXPECT_TRUE(design->isInstalled());
    // Pins the exact encoded form, so a change to the adapter that alters the bytes on disk is
    // noticed. The length is given explicitly, so the comparison covers exactly two bytes.
    EXPECT_EQ(fx.store->encode(stored), QByteArray("\x22\x01", 2));

    // Reads the design back from disk through the adapter that openStore registers again. No new
    // container is needed, as only the box is used after this.
    fx.reopenStore(container);
    EXPECT_EQ(*fx.settingsBox->get(keys::design).as<talvano::Design>(), talvano::Design::korvel);
}

TEST_F(SettingsTest, AccountUrlFollowsTheEndpointUntilOneIsStored) {
    // Changing the endpoint alone must change the URL, which shows that the default is built at
    // the read and not kept from the start. Once a URL is stored, it wins over the endpoint.
    container->notifier(talvano::endpointProvider).setState(QStringLiteral("pbx.example.test"));
    EXPECT_EQ(settings().accountUrl(), "https://pbx.example.test/lk_new/#/user?talvano");
    fx.settingsBox->put(keys::accountUrl, "https://cabinet.example.test/");
    EXPECT_EQ(settings().accountUrl(), "https://cabinet.example.test/");
}

TEST_F(SettingsTest, FolderDefaultsAreComputedAtEachRead) {
    EXPECT_EQ(settings().downloadsPath(), "/engine/home/Downloads");
    // The fixture's home path callback returns this member at the time of the call, so the same
    // container sees the new folder. Both paths must move with it, and neither may be written to
    // the box.
    fx.engineHome = QStringLiteral("/other");
    EXPECT_EQ(settings().downloadsPath(), "/other/Downloads");
    EXPECT_EQ(settings().recordsPath(), "/other/Music/vpbx-records");
    EXPECT_TRUE(fx.settingsBox->isEmpty());
}

// The value is put straight into the box, past the setters, to imitate a store that holds
// something the getter can't use.
struct WrongTypeCase {
    const char* name;
    QString key;
    platform::StoreValue stored;
};

TEST_F(SettingsTest, AValueOfAnotherTypeReadsAsTheDefaultWithOneWarning) {
    // Includes near misses as well as plain mismatches: 1 is not accepted as a bool, "320" is not
    // parsed as a number, 3.5 is not rounded, and 1LL << 40 is an integer but too large for a
    // 32-bit int. In each case the getter must fall back to its default.
    const std::vector<WrongTypeCase> cases = {
        {"awaySecs", keys::awaySecs, "320s"},
        {"presence", keys::presence, 1},
        {"downloadsPath", keys::downloadsPath, platform::StoreValue::List{"a", "b"}},
        {"accountUrl", keys::accountUrl, 5},
        {"lang", keys::lang, true},
        {"logLevel", keys::logLevel, 3.5},
        {"recordsPath", keys::recordsPath, nullptr},
        {"rtpStartPortRange", keys::rtpStartPortRange, 1LL << 40},
        {"transport", keys::transport, platform::StoreValue::Map{{"k", 1}}},
        {"autoAnswerSecs", keys::autoAnswerSecs, false},
        {"regExpiresSec", keys::regExpiresMin, "320"},
        {"noiseCancel", keys::noiseCancel, "yes"},
    };
    for (const auto& c : cases) {
        fx.settingsBox->put(c.key, c.stored);
    }
    // The second pass repeats every read, and must add no warnings, so a getter that is called
    // often can't flood the log.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : defaultCases()) {
            // The outer check catches an exception, the inner one a wrong value; a bad stored
            // value must cause neither.
            EXPECT_NO_THROW(EXPECT_EQ(c.read(settings()), c.expected) << c.name) << c.name;
        }
    }
    // A stored null counts as absent; every other wrong value is named once.
    EXPECT_EQ(fx.log.warnings.size(), static_cast<qsizetype>(cases.size() - 1))
        << fx.log.warnings.join('\n').toStdString();
    for (const auto& c : cases) {
        if (!c.stored.isNull()) {
            // The warning has to quote the stored key, so for regExpiresSec the text looked for is
            // "regExpiresMin".
            EXPECT_TRUE(fx.log.warnings.join('\n').contains("\"" + c.key + "\"")) << c.name;
        }
    }

    // After a write of the right type the key reads normally; a later wrong value warns again.
    settings().setAwaySecs(100);
    EXPECT_EQ(settings().awaySecs(), 100);
    fx.settingsBox->put(keys::awaySecs, "x");
    const auto before = fx.log.warnings.size();
    EXPECT_EQ(settings().awaySecs(), 320);
    EXPECT_EQ(fx.log.warnings.size(), before + 1);
}

TEST_F(SettingsTest, BrokerPasswordLivesOnlyInTheEncryptedBoxAndIsNeverLogged) {
    const QString secret = QStringLiteral("br0ker-s3cret");
    EXPECT_TRUE(settings().setBrokerPassword(secret));
    EXPECT_EQ(settings().brokerPassword(), secret);
    EXPECT_FALSE(fx.settingsBox->containsKey(keys::brokerPassword));
    EXPECT_EQ(fx.secretsBox->get(keys::brokerPassword), platform::StoreValue(secret));

    // A number in place of the password reads as empty text. This and the next two lines also
    // provoke the paths most likely to log a value: a wrong type, and one password replacing
    // another.
    fx.secretsBox->put(keys::brokerPassword, 42);
    EXPECT_EQ(settings().brokerPassword(), "");
    fx.secretsBox->put(keys::brokerPassword, "wrong-" + secret);
    settings().setBrokerPassword("other-" + secret);
    // Both later passwords contain the original secret, so one search covers all three. It goes
    // through messages of every level, not just warnings.
    for (const QString& line : fx.log.all) {
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST_F(SettingsTest, WithoutASecretsBoxTheBrokerPasswordIsNotStored) {
    // Two setups must be refused alike: no secrets box, and an unencrypted box offered as the
    // secrets box. In both, the setter returns false and the password reads as empty, so a caller
    // has to check the result to know whether it was kept.
    for (platform::Box* plain : {static_cast<platform::Box*>(nullptr), fx.settingsBox}) {
        auto overrides = fx.shellOverrides();
        overrides.push_back(talvano::settingsSecretsBoxProvider.overrideWithValue(plain));
        // Removes the fixture's own secrets override at index 1. The replacement was appended at
        // the end, so it doesn't shift that index and is now the only override for this provider.
        overrides.erase(overrides.begin() + 1);
        container = fx.make(overrides);
        EXPECT_FALSE(settings().setBrokerPassword("pw-never-kept"));
        EXPECT_EQ(settings().brokerPassword(), "");
        EXPECT_FALSE(fx.settingsBox->containsKey(keys::brokerPassword));
    }
    for (const QString& line : fx.log.all) {
        EXPECT_FALSE(line.contains("pw-never-kept")) << line.toStdString();
    }
}

TEST_F(SettingsTest, GetListenableFiresForItsKeysUntilDropped) {
    int langOrAway = 0;
    int any = 0;
    auto some = settings().getListenable({keys::lang, keys::awaySecs}, [&] { ++langOrAway; });
    // An empty key list means every key in the settings box.
    auto all = settings().getListenable({}, [&] { ++any; });
    int regExpires = 0;
    // Listeners are registered by stored key, so a change made through setRegExpiresSec is heard
    // under the minutes key.
    auto reg = settings().getListenable({keys::regExpiresMin}, [&] { ++regExpires; });

    settings().setLang("en");
    settings().setAwaySecs(10);
    settings().setLogLevel(4);
    settings().setRegExpiresSec(60);
    // Of the four writes, lang and awaySecs reach the first listener, all four reach the second
    // and only regExpiresSec reaches the third.
    EXPECT_EQ(langOrAway, 2);
    EXPECT_EQ(any, 4);
    EXPECT_EQ(regExpires, 1);

    // Cancelling one listener must leave the others working: the count for lang stays at 2 while
    // the general one goes from 4 to 5.
    some.cancel();
    settings().setLang("ru");
    EXPECT_EQ(langOrAway, 2);
    EXPECT_EQ(any, 5);
}

// A page's task may hold the Settings and resume after its window's container is gone.
TEST_F(SettingsTest, AnAnswerArrivingAfterTheContainerIsGoneNeverReachesItsRef) {
    // Takes the container by reference, because one way of ending destroys it and the other keeps
    // it and drops only the settings provider.
    struct Ending {
        const char* name;
        std::function<void(std::unique_ptr<platform::ProviderContainer>&)> end;
    };
    const std::vector<Ending> endings = {
        {"container ends", [](auto& c) { c.reset(); }},
        {"provider invalidated", [](auto& c) { c->invalidate(talvano::settingsProvider); }},
    };
    // Operations that need the container: setters with a step to run after storing, and getters
    // whose default is computed from other providers. The getters throw only because nothing is
    // stored under their keys here.
    struct Needing {
        const char* name;
        std::function<void(Settings&)> use;
    };
    const std::vector<Needing> needing = {
        {"setAwaySecs", [](Settings& s) { s.setAwaySecs(5); }},
        {"setLang", [](Settings& s) { s.setLang("en"); }},
        {"setDesign", [](Settings& s) { s.setDesign(talvano::Design::korvel); }},
        {"accountUrl", [](Settings& s) { (void)s.accountUrl(); }},
        {"downloadsPath", [](Settings& s) { (void)s.downloadsPath(); }},
        {"recordsPath", [](Settings& s) { (void)s.recordsPath(); }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        container = fx.make();
        // These values are checked again below. The wrong type for awaySecs also serves to show
        // that a read after the end gives the default without logging.
        fx.settingsBox->put(keys::lang, "en");
        fx.settingsBox->put(keys::awaySecs, "wrong type");
        // The shared pointer keeps the object itself alive, as a suspended task would, so the test
        // can call it after its provider is gone.
        const std::shared_ptr<Settings> held = container->read(talvano::settingsProvider);
        ASSERT_TRUE(held->alive());
        ending.end(container);
        talvanotest::turnEventLoop(); // a deferred release frees the Ref now
        EXPECT_FALSE(held->alive());

        const auto keysBefore = fx.settingsBox->keys();
        const int restarts = fx.awayTimerRestarts;
        for (const auto& c : needing) {
            EXPECT_THROW(c.use(*held), platform::ProviderError) << c.name;
        }
        // Comparing the key list catches an added key, such as one for the design, but not a
        // replaced value. That is why the content of the awaySecs key is compared separately: a
        // write of 5 would leave the list unchanged.
        EXPECT_EQ(fx.settingsBox->keys(), keysBefore) << "a refused write stored nothing";
        EXPECT_EQ(fx.settingsBox->get(keys::lang), platform::StoreValue("en"));
        EXPECT_EQ(fx.settingsBox->get(keys::awaySecs), platform::StoreValue("wrong type"));
        EXPECT_EQ(fx.awayTimerRestarts, restarts);

        // What needs only the box (open until the process ends) still works, without a log.
        const auto warnings = fx.log.warnings.size();
        EXPECT_EQ(held->lang(), "en");
        EXPECT_EQ(held->awaySecs(), 320);
        held->setPresence(false);
        EXPECT_EQ(fx.settingsBox->get(keys::presence), platform::StoreValue(false));
        // Removes what was just written, so the next way of ending starts without this key.
        fx.settingsBox->deleteKey(keys::presence);
        EXPECT_EQ(fx.log.warnings.size(), warnings);
    }
}

// The generic side: every descriptor of the table by its stored key, with its default as
// the program's users expect it (texts, so one table covers the three types).
const std::map<QString, QString>& expectedDefaults() {
    static const std::map<QString, QString> defaults = {
        {"awaySecs", "320"},
        {"presence", "true"},
        {"downloadsPath", "/engine/home/Downloads"},
        {"accountUrl", "https:///lk_new/#/user?talvano"},
        {"lang", "ru"},
        {"systemNotifications", "true"},
        {"autoLogin", "false"},
        {"logLevel", "3"},
        {"recordsPath", "/engine/home/Music/vpbx-records"},
        {"rtpStartPortRange", "6000"},
        {"rtpPortRage", "1000"},
        {"keepAliveType", "udp"},
        {"keepAliveInterval", "15"},
        {"regExpiresMin", "320"},
        {"transport", "UDP"},
        {"afterCallTimeAfterOutgoing", "30"},
        {"autoAnswerSecs", "-1"},
        {"autoRecord", "false"},
        {"microSense", "3"},
        {"noise", "false"},
        {"noiseCancel", "true"},
        {"autoVolume", "true"},
        {"apiHost", ""},
        {"brokerUser", ""},
        {"brokerPassword", ""},
        {"siteUrl", ""},
    };
    return defaults;
}

QString asText(int value) {
    return QString::number(value);
}
// The separate bool overload matters: without it a bool would convert to int and come out as "1"
// instead of "true".
QString asText(bool value) {
    return flag(value);
}
QString asText(const QString& value) {
    return value;
}

// A value of the key's type that differs from its default.
int otherThan(int value) {
    return value + 17;
}
bool otherThan(bool value) {
    return !value;
}
// Appending also works for an empty default, which becomes "/other" and so can be told from a
// missing value.
QString otherThan(const QString& value) {
    return value + QStringLiteral("/other");
}

// Deduces the value type from the pointer, so one generic visitor can take the name of a
// descriptor of any type.
template <typename T> const QString& nameOf(const talvano::SettingKey<T>* key) {
    return key->name;
}

TEST_F(SettingsTest, TheKeyTableHoldsEveryKeyOnceWithItsDefault) {
    std::set<QString> walked;
    for (const talvano::AnySettingKey& any : talvano::setting::all()) {
        const QString name = std::visit([](const auto* key) { return nameOf(key); }, any);
        // The insert reports false when the name is already in the set, which means two
        // descriptors share a stored key.
        EXPECT_TRUE(walked.insert(name).second) << "twice: " << name.toStdString();
        // Has to be an assertion, since at() below would throw for an unknown name.
        ASSERT_TRUE(expectedDefaults().count(name)) << "no expected default: " << name.toStdString();
        const QString read = std::visit([&](const auto* key) { return asText(settings().get(*key)); }, any);
        EXPECT_EQ(read, expectedDefaults().at(name)) << name.toStdString();
    }
    std::set<QString> expected;
    for (const auto& entry : expectedDefaults()) {
        expected.insert(entry.first);
    }
    // The loop has already caught repeated and unexpected keys. This comparison finds the opposite
    // case: an expected key that the table lacks.
    EXPECT_EQ(walked, expected);
    EXPECT_TRUE(fx.settingsBox->isEmpty());
    EXPECT_TRUE(fx.secretsBox->isEmpty());
}

// Writing the default and then another value through the descriptor stores each under the
// key's name in the key's box, reads back typed, and survives reopening the store.
TEST_F(SettingsTest, EveryKeyRoundTripsThroughTheStoreByItsDescriptor) {
    std::map<QString, QString> written;
    for (const talvano::AnySettingKey& any : talvano::setting::all()) {
        std::visit(
            [&](const auto* key) {
                const QString name = key->name;
                // Nothing has been written under this key yet, so the read gives the default in
                // the key's own type.
                const auto fallback = settings().get(*key);
                // A read-only key must refuse even its own default and leave the box untouched.
                // The return leaves only the visitor, so the walk goes on with the next key, and
                // this one is never added to the written map.
                if (!key->writable) {
                    EXPECT_THROW(settings().set(*key, fallback), std::logic_error) << name.toStdString();
                    EXPECT_FALSE(fx.settingsBox->containsKey(name)) << name.toStdString();
                    return;
                }
                platform::Box* box =
                    key->box == talvano::SettingBox::secrets ? fx.secretsBox : fx.settingsBox;
                platform::Box* other = box == fx.secretsBox ? fx.settingsBox : fx.secretsBox;
                // Storing the default explicitly is a real write: the box must then hold it, where
                // a plain read would leave nothing behind.
                EXPECT_TRUE(settings().set(*key, fallback)) << name.toStdString();
                EXPECT_EQ(box->get(name), platform::StoreValue(fallback)) << name.toStdString();
                EXPECT_EQ(asText(settings().get(*key)), expectedDefaults().at(name)) << name.toStdString();

                const auto value = otherThan(fallback);
                EXPECT_TRUE(settings().set(*key, value)) << name.toStdString();
                EXPECT_EQ(box->get(name), platform::StoreValue(value)) << name.toStdString();
                // Guards against a secret landing in the plain box, or a plain setting in the
                // encrypted one.
                EXPECT_FALSE(other->containsKey(name)) << name.toStdString();
                EXPECT_EQ(settings().get(*key), value) << name.toStdString();
                written[name] = asText(value);
            },
            any);
    }
    // Without this, an empty table or one with only read-only keys would let the whole test pass
    // without checking anything.
    EXPECT_FALSE(written.empty());

    fx.reopenStore(container);
    container = fx.make();
    for (const talvano::AnySettingKey& any : talvano::setting::all()) {
        std::visit(
            [&](const auto* key) {
                // Read-only keys were never written, so they are skipped here.
                if (written.count(key->name)) {
                    EXPECT_EQ(asText(settings().get(*key)), written.at(key->name)) << key->name.toStdString();
                }
            },
            any);
    }
}

// The named accessors and the descriptors are one thing: a write through one reads back
// through the other, for each type.
TEST_F(SettingsTest, NamedAccessorsAndDescriptorsAgree) {
    namespace setting = talvano::setting;
    settings().set(setting::microSense, 5);
    EXPECT_EQ(settings().microSense(), 5);
    settings().setKeepAliveInterval(40);
    EXPECT_EQ(settings().get(setting::keepAliveInterval), 40);

    settings().set(setting::noise, true);
    EXPECT_TRUE(settings().noise());
    settings().setAutoVolume(false);
    EXPECT_FALSE(settings().get(setting::autoVolume));

    settings().set(setting::transport, QStringLiteral("TCP"));
    EXPECT_EQ(settings().transport(), "TCP");
    settings().setRegExpiresSec(90);
    EXPECT_EQ(settings().get(setting::regExpiresSec), 90);
    // The descriptor called regExpiresSec also uses the minutes key, and the 90 is stored
    // unconverted.
    EXPECT_EQ(fx.settingsBox->get(keys::regExpiresMin), platform::StoreValue(90));

    // The descriptor leads to the secrets box just as the named setter does, so the plain box must
    // stay without the key.
    EXPECT_TRUE(settings().set(setting::brokerPassword, QStringLiteral("s3cret")));
    EXPECT_EQ(settings().brokerPassword(), "s3cret");
    EXPECT_FALSE(fx.settingsBox->containsKey(keys::brokerPassword));
}

// A page bound by descriptor gets the same side effects as the named setters.
TEST_F(SettingsTest, AGenericWriteRunsTheKeysAfterWriteStep) {
    settings().set(talvano::setting::awaySecs, 12);
    EXPECT_EQ(fx.awayTimerRestarts, 1);
    ASSERT_EQ(fx.awaySecsSeenByHook.size(), 1u);
    EXPECT_EQ(fx.awaySecsSeenByHook[0], platform::StoreValue(12));

    settings().set(talvano::setting::lang, QStringLiteral("en"));
    EXPECT_EQ(container->read(talvano::langCodeProvider), std::optional<QString>("en"));

    // The step belongs to its key: writing logLevel must leave the restart count at 1.
    settings().set(talvano::setting::logLevel, 1);
    EXPECT_EQ(fx.awayTimerRestarts, 1);
}

TEST_F(SettingsTest, ObserveFiresForItsKeyOnlyUntilDropped) {
    int langChanges = 0;
    int secretChanges = 0;
    auto lang = settings().observe(talvano::setting::lang, [&] { ++langChanges; });
    // This key lives in the other box, so the observer has to attach to the box its descriptor
    // names.
    auto secret = settings().observe(talvano::setting::brokerPassword, [&] { ++secretChanges; });

    settings().set(talvano::setting::lang, QStringLiteral("en"));
    settings().setLang("ru");
    settings().set(talvano::setting::logLevel, 2);
    settings().setBrokerPassword("pw");
    // Both ways of writing lang are heard, giving 2, and the logLevel write is not. The password
    // change is counted once.
    EXPECT_EQ(langChanges, 2);
    EXPECT_EQ(secretChanges, 1);

    lang.cancel();
    settings().setLang("en");
    EXPECT_EQ(langChanges, 2);
}

TEST_F(SettingsTest, AGenericReadOfAnotherTypeGivesTheDefaultWithOneWarning) {
    struct Case {
        const char* name;
        std::function<QString(const Settings&)> read;
        QString key;
        platform::StoreValue stored;
        QString expected;
    };
    namespace setting = talvano::setting;
    // One case for each value type, and one whose default is computed. The text "4" for microSense
    // must give the default 3, not be converted to 4.
    const std::vector<Case> cases = {
        {"int", [](const Settings& s) { return asText(s.get(setting::microSense)); }, keys::microSense, "4",
         "3"},
        {"bool", [](const Settings& s) { return asText(s.get(setting::noise)); }, keys::noise, 1, "false"},
        {"text", [](const Settings& s) { return s.get(setting::keepAliveType); }, keys::keepAliveType, 7,
         "udp"},
        {"computed text", [](const Settings& s) { return s.get(setting::recordsPath); }, keys::recordsPath,
         false, "/engine/home/Music/vpbx-records"},
    };
    for (const auto& c : cases) {
        fx.settingsBox->put(c.key, c.stored);
        // Counted for each case after the bad value is in place, so two reads have to add exactly
        // one warning for this key alone.
        const auto before = fx.log.warnings.size();
        EXPECT_EQ(c.read(settings()), c.expected) << c.name;
        EXPECT_EQ(c.read(settings()), c.expected) << c.name;
        EXPECT_EQ(fx.log.warnings.size(), before + 1) << c.name;
    }
}

// A stored value needs no container; only a computed default does.
TEST_F(SettingsTest, AStoredFolderReadsAfterTheContainerIsGone) {
    // Only this folder is stored. The records folder is left out on purpose, so its getter has to
    // compute a default and throws once the container is gone.
    fx.settingsBox->put(keys::downloadsPath, "/kept");
    const std::shared_ptr<Settings> held = container->read(talvano::settingsProvider);
    container.reset();
    talvanotest::turnEventLoop();
    ASSERT_FALSE(held->alive());
    EXPECT_EQ(held->downloadsPath(), "/kept");
    EXPECT_THROW((void)held->recordsPath(), platform::ProviderError);
}

// Uses a bare container without any overrides. Asking for settings is then an error, while the
// language code is just absent, so code that needs only the language can run in such a window.
TEST(SettingsProviderTest, AWindowWithoutTheSettingsBoxHasNoSettings) {
    // The order of declaration matters: the timers and the container are given the log, so they
    // must be destroyed before it.
    talvanotest::RecordingLogger log;
    platform::VirtualTimerFactory timers(log);
    platform::ProviderContainer container(log, timers);
    EXPECT_THROW(container.read(talvano::settingsProvider), std::logic_error);
    EXPECT_EQ(container.read(talvano::langCodeProvider), std::nullopt);
}

} // namespace
