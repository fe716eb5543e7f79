/*
 * Checks what a client reads and sets around its account: registration, account details, codecs
 * and audio devices. Most tests start from a session that the fixture has already registered,
 * while the delayed error builds its own engine from a short scenario. Requests pass text handles
 * in and get lists or maps back, and the outcome is then read from the engine's state, its journal
 * or the recorded events.
 */
#include "parlo_test_support.h"

using namespace parlotest;
using json = nlohmann::json;

// Each expected value is set by the scenario, so this shows that the scenario reaches both the
// engine's state and the configuration calls.
TEST_F(SessionTest, RegistrationIsAnsweredAndTheProxyAndHomeAreTheScenarios) {
    // SetUp registered: the answer came as one registrationStateChanged
    EXPECT_EQ(lib().state()["accounts"]["talvano"]["registration"], "REGISTERED");
    EXPECT_EQ(lib().takeText(lib().parlokit_bindings_ConfigurationController_applicationProxy(client->queue)),
              "relay.demo.example:5061");
    EXPECT_EQ(lib().takeText(lib().parlokit_bindings_ConfigurationController_getHomePath(client->queue)),
              "/tmp/parlo-home");
    EXPECT_EQ(
        client->stringList(lib().parlokit_bindings_ConfigurationController_getAccountList(client->queue)),
        std::vector<std::string>{"talvano"});
}

TEST_F(ParloTest, AScriptedRegistrationErrorArrivesAfterItsDelay) {
    EngineClient engine(R"(
engine: {manualClock: true, waitTimeoutMs: 10}
registration: {state: ERROR_AUTH, code: 401, delayMs: 1000}
)");
    engine.registerAccount();
    // With 900 of the 1000 ms pumped the answer must still be outstanding. The wait that follows
    // then covers the rest of the delay.
    engine.pumpFor(900);
    EXPECT_FALSE(engine.seen("registrationStateChanged"));
    ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("registrationStateChanged"); }));
    auto e = engine.eventsOf("registrationStateChanged").front();
    // The arguments are the account, the state, the code and a text that is empty here.
    EXPECT_EQ(e.args, json({"talvano", "ERROR_AUTH", 401, ""}));
}

TEST_F(SessionTest, TheCodecsTheLoginLooksForAreFoundByName) {
    auto* list = lib().parlokit_bindings_ConfigurationController_getCodecList(client->queue);
    std::vector<uint32_t> ids;
    auto* it = lib().parlokit_bindings_ListOf_UInt_iterator(list);
    // The ids are copied out first, so both the iterator and the list can be released before the
    // details are asked for.
    while (lib().parlokit_bindings_ListOf_UInt_iterator_is_valid(list, it)) {
        ids.push_back(lib().parlokit_bindings_ListOf_UInt_iterator_get(it));
        lib().parlokit_bindings_ListOf_UInt_iterator_increment(it);
    }
    lib().parlokit_bindings_ListOf_UInt_iterator_release_handle(it);
    lib().parlokit_bindings_ListOf_UInt_release_handle(list);

    auto* account = lib().text("talvano");
    std::vector<uint32_t> chosen;
    // The names form the outer loop, so the chosen ids follow the order of the names and not that
    // of the engine's list. The break takes the first id for a name, which keeps it at one id
    // each.
    for (const char* name : {"Opus", "G.711a", "G.711u"}) {
        for (uint32_t id : ids) {
            auto details = client->stringMap(
                lib().parlokit_bindings_ConfigurationController_getCodecDetails__String_UInt(client->queue,
                                                                                             account, id));
            // A codec without this key reads as an empty text and matches none of the names.
            if (details["CodecInfo.name"] == name) {
                chosen.push_back(id);
                break;
            }
        }
    }
    // All three names must have been found, otherwise a shorter list would be set and compared
    // with itself below.
    ASSERT_EQ(chosen.size(), 3u);
    auto* active = lib().parlokit_bindings_ListOf_UInt_create_handle();
    for (uint32_t id : chosen)
        lib().parlokit_bindings_ListOf_UInt_insert(active, id);
    lib().parlokit_bindings_ConfigurationController_setActiveCodecList__String_ListOf_UInt(client->queue,
                                                                                           account, active);
    lib().parlokit_bindings_ListOf_UInt_release_handle(active);
    lib().parlokit_std_string_release_handle(account);
    // Compared as a JSON array, so the order in which the ids were inserted has to survive as
    // well.
    EXPECT_EQ(lib().state()["accounts"]["talvano"]["activeCodecs"], json(chosen));
}

TEST_F(SessionTest, ThePasswordAndItsHashNeverLeaveTheEngine) {
    auto* account = lib().text("talvano");
    auto details = client->stringMap(
        lib().parlokit_bindings_ConfigurationController_getAccountDetails__String(client->queue, account));
    lib().parlokit_std_string_release_handle(account);
    EXPECT_EQ(details["Account.username"], "alice");
    EXPECT_NE(details["Account.password"], "s3cret-Pw");

    // The journal and the arguments of every recorded event are joined into one text, so a single
    // search covers both ways out.
    std::string everything = lib().journal().dump();
    for (const auto& e : client->events())
        everything += e.args.dump();
    EXPECT_EQ(everything.find("s3cret-Pw"), std::string::npos);
    // The digest hash signs in as well as the password does.
    EXPECT_EQ(everything.find("a1b2-digest-hash"), std::string::npos);
    // The two searches above would also pass on an empty journal. Finding the keys proves that the
    // account details were recorded and that just their values were replaced.
    EXPECT_NE(everything.find("Account.password"), std::string::npos); // the key is there, masked
    EXPECT_NE(everything.find("Account.hash"), std::string::npos);
}

TEST_F(SessionTest, AudioDevicesAreFoundByNameAndSelectedByIndex) {
    auto inputs = client->stringList(
        lib().parlokit_bindings_ConfigurationController_getAudioInputDeviceList(client->queue));
    ASSERT_GE(inputs.size(), 2u);
    auto* name = lib().text(inputs[1]);
    int32_t index =
        lib().parlokit_bindings_ConfigurationController_getAudioInputDeviceIndex__String(client->queue, name);
    lib().parlokit_std_string_release_handle(name);
    // The index counts from 0 in the order of the list, so the second name, inputs[1], gives 1.
    EXPECT_EQ(index, 1);
    auto* unknown = lib().text("no such device");
    // An unknown name gives -1, which cannot be confused with the first device at index 0.
    EXPECT_EQ(lib().parlokit_bindings_ConfigurationController_getAudioOutputDeviceIndex__String(client->queue,
                                                                                                unknown),
              -1);
    lib().parlokit_std_string_release_handle(unknown);
    lib().parlokit_bindings_ConfigurationController_setAudioInputDevice__Int(client->queue, index);
    lib().parlokit_bindings_ConfigurationController_setAudioOutputDevice__Int(client->queue, 42); // ignored

    auto* current =
        lib().parlokit_bindings_ConfigurationController_getCurrentAudioDevicesIndex(client->queue);
    std::vector<int32_t> positions;
    auto* it = lib().parlokit_bindings_ListOf_Int_iterator(current);
    while (lib().parlokit_bindings_ListOf_Int_iterator_is_valid(current, it)) {
        positions.push_back(lib().parlokit_bindings_ListOf_Int_iterator_get(it));
        lib().parlokit_bindings_ListOf_Int_iterator_increment(it);
    }
    lib().parlokit_bindings_ListOf_Int_iterator_release_handle(it);
    lib().parlokit_bindings_ListOf_Int_release_handle(current);
    // The middle entry is the input device, now 1. No entry shows 42, so the output index that is
    // out of range changed nothing.
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 0}));
}
