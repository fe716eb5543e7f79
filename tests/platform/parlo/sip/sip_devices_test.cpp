// Sound devices on the SIP engine: its lists are the stack's sound cards by direction, its setters take
// what the lists hold, its current indexes follow them. No sound card here: the test's ALSA
// configuration makes the default device a null one, which the stack's card manager lists.
#include "../engine_client.h"

#include <gtest/gtest.h>

#include <mediastreamer2/msfactory.h>
#include <mediastreamer2/mssndcard.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace parlotest {

namespace {

struct Cards {
    std::vector<std::string> capture, playback;
};

// What the stack's own card manager finds, independently of the engine.
Cards stackCards() {
    Cards cards;
    MSFactory* factory = ms_factory_new_with_voip();
    for (const bctbx_list_t* it = ms_snd_card_manager_get_list(ms_factory_get_snd_card_manager(factory)); it;
         it = bctbx_list_next(it)) {
        auto* card = static_cast<MSSndCard*>(bctbx_list_get_data(it));
        unsigned int caps = ms_snd_card_get_capabilities(card);
        if (caps & MS_SND_CARD_CAP_CAPTURE)
            cards.capture.emplace_back(ms_snd_card_get_string_id(card));
        if (caps & MS_SND_CARD_CAP_PLAYBACK)
            cards.playback.emplace_back(ms_snd_card_get_string_id(card));
    }
    ms_factory_destroy(factory);
    return cards;
}

class SipDevices : public ::testing::Test {
protected:
    void SetUp() override {
        ParloLibrary::get().parlosim_reset();
        char pattern[] = "/tmp/parlo-sip-devices-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        std::ofstream(folder + "/asound.conf") << "pcm.!default { type null }\n";
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + folder + "/asound.conf").c_str(), 1);
        startEngine("sip:\n  port: 0\n"); // the stack's cards, not its files: no call is made here
    }
    void startEngine(const std::string& yaml) {
        if (client) {
            client.reset();
            ParloLibrary::get().parlosim_reset();
        }
        client = std::make_unique<EngineClient>(yaml);
        ASSERT_TRUE(client->started);
        client->lib.command({{"cmd", "waitTimeout"}, {"ms", 50}});
    }
    void TearDown() override {
        client.reset();
        unsetenv("ALSA_CONFIG_PATH");
        ParloLibrary::get().parlosim_reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::vector<std::string> inputs() {
        return client->stringList(client->lib.parlokit_bindings_ConfigurationController_getAudioInputDeviceList(client->queue));
    }
    std::vector<std::string> outputs() {
        return client->stringList(
            client->lib.parlokit_bindings_ConfigurationController_getAudioOutputDeviceList(client->queue));
    }
    int32_t index(bool input, const std::string& name) {
        auto& lib = client->lib;
        auto* text = lib.text(name);
        int32_t i = input ? lib.parlokit_bindings_ConfigurationController_getAudioInputDeviceIndex__String(client->queue, text)
                          : lib.parlokit_bindings_ConfigurationController_getAudioOutputDeviceIndex__String(client->queue, text);
        lib.parlokit_std_string_release_handle(text);
        return i;
    }
    std::vector<int32_t> current() {
        auto& lib = client->lib;
        auto* list = lib.parlokit_bindings_ConfigurationController_getCurrentAudioDevicesIndex(client->queue);
        std::vector<int32_t> out;
        auto* it = lib.parlokit_bindings_ListOf_Int_iterator(list);
        for (; lib.parlokit_bindings_ListOf_Int_iterator_is_valid(list, it) != 0;
             lib.parlokit_bindings_ListOf_Int_iterator_increment(it))
            out.push_back(lib.parlokit_bindings_ListOf_Int_iterator_get(it));
        lib.parlokit_bindings_ListOf_Int_iterator_release_handle(it);
        lib.parlokit_bindings_ListOf_Int_release_handle(list);
        return out;
    }
    void setVolume(const std::string& device, double level) {
        auto* text = client->lib.text(device);
        client->lib.parlokit_bindings_ConfigurationController_setVolume__String_Double(client->queue, text, level);
        client->lib.parlokit_std_string_release_handle(text);
    }
    std::vector<std::pair<std::string, double>> volumes() const {
        std::vector<std::pair<std::string, double>> out;
        for (const auto& e : client->eventsOf("volumeChanged"))
            out.emplace_back(e.args[0].get<std::string>(), e.args[1].get<double>());
        return out;
    }

    std::string folder;
    std::unique_ptr<EngineClient> client;
};

TEST_F(SipDevices, TheListsAreTheStacksCardsByDirectionWithTheirIndexes) {
    Cards cards = stackCards();
    ASSERT_FALSE(cards.playback.empty()) << "the test's null card is not listed by the stack";
    ASSERT_FALSE(cards.capture.empty());
    EXPECT_EQ(inputs(), cards.capture);
    EXPECT_EQ(outputs(), cards.playback);
    for (std::size_t i = 0; i < cards.capture.size(); ++i)
        EXPECT_EQ(index(true, cards.capture[i]), static_cast<int32_t>(i)) << cards.capture[i];
    for (std::size_t i = 0; i < cards.playback.size(); ++i)
        EXPECT_EQ(index(false, cards.playback[i]), static_cast<int32_t>(i)) << cards.playback[i];
    for (const char* unknown : {"no such card", ""}) {
        EXPECT_EQ(index(true, unknown), -1) << unknown;
        EXPECT_EQ(index(false, unknown), -1) << unknown;
    }
}

TEST_F(SipDevices, SettersTakeTheIndexesOfTheListsAndNothingElse) {
    // with files for sound the stack starts with no card in use: each setter's effect shows
    startEngine("sip:\n  port: 0\n  audioFiles: true\n");
    EXPECT_EQ(current(), (std::vector<int32_t>{-1, -1, -1}));
    const auto in = inputs();
    const auto out = outputs();
    ASSERT_FALSE(in.empty());
    ASSERT_FALSE(out.empty());
    auto before = current();
    ASSERT_EQ(before.size(), 3u) << "playback, capture, ringing";
    using Setter = void (*)(int32_t, int32_t);
    auto& lib = client->lib;
    struct Role {
        const char* name;
        Setter set;
        std::size_t position, size;
    } roles[] = {
        {"playback", lib.parlokit_bindings_ConfigurationController_setAudioOutputDevice__Int, 0, out.size()},
        {"capture", lib.parlokit_bindings_ConfigurationController_setAudioInputDevice__Int, 1, in.size()},
        {"ringing", lib.parlokit_bindings_ConfigurationController_setAudioRingtoneDevice__Int, 2, out.size()},
    };
    for (const auto& role : roles) {
        SCOPED_TRACE(role.name);
        int32_t last = static_cast<int32_t>(role.size) - 1;
        role.set(client->queue, last);
        auto now = current();
        EXPECT_EQ(now[role.position], last);
        for (int32_t bad : {-1, static_cast<int32_t>(role.size), 1000}) {
            role.set(client->queue, bad);
            EXPECT_EQ(current(), now) << bad;
        }
    }
}

TEST_F(SipDevices, VolumeGoesToTheDeviceInUseWithinItsRange) {
    const auto out = outputs();
    ASSERT_FALSE(out.empty());
    auto now = current();
    ASSERT_GE(now[0], 0) << "a playback device is in use";
    std::string playing = out[static_cast<std::size_t>(now[0])];
    setVolume(playing, 40);
    setVolume("no such card", 50);
    setVolume(playing, 250);
    setVolume(playing, std::nan(""));
    setVolume(playing, 0);
    EXPECT_TRUE(client->pumpUntil([&] { return volumes().size() >= 3; }));
    EXPECT_EQ(volumes(), (std::vector<std::pair<std::string, double>>{{playing, 40}, {playing, 100}, {playing, 0}}));
}

} // namespace

} // namespace parlotest
