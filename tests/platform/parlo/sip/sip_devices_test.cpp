// Sound devices on the SIP engine: its lists are the stack's sound cards by direction, its setters take
// what the lists hold, its current indexes follow them. No sound card here: the test's ALSA
// configuration makes the default device a null one, which the stack's card manager lists; several
// cards come from a sound server of the test's own with null sinks and sources.
#include "../engine_client.h"
#include "far_ends.h"

#include <gtest/gtest.h>

#include <mediastreamer2/msfactory.h>
#include <mediastreamer2/mssndcard.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace parlotest {

namespace {

// The names are in the order the card manager lists them. The two vectors are numbered separately,
// so one card can have a different position in each.
struct Cards {
    std::vector<std::string> capture, playback;
};

// What the stack's own card manager finds, independently of the engine.
Cards stackCards() {
    Cards cards;
    // A factory of its own for each call, so the cards are detected afresh. That lets a test
    // compare the engine's lists with the stack's view again after a card has come or gone.
    MSFactory* factory = ms_factory_new_with_voip();
    for (const bctbx_list_t* it = ms_snd_card_manager_get_list(ms_factory_get_snd_card_manager(factory)); it;
         it = bctbx_list_next(it)) {
        auto* card = static_cast<MSSndCard*>(bctbx_list_get_data(it));
        unsigned int caps = ms_snd_card_get_capabilities(card);
        // The capabilities are a bit mask and the two checks are independent: a card that can do
        // both lands in both lists, a card with neither in none.
        if (caps & MS_SND_CARD_CAP_CAPTURE)
            cards.capture.emplace_back(ms_snd_card_get_string_id(card));
        if (caps & MS_SND_CARD_CAP_PLAYBACK)
            cards.playback.emplace_back(ms_snd_card_get_string_id(card));
    }
    // The names were copied into strings above, so nothing returned still refers to a card of this
    // factory.
    ms_factory_destroy(factory);
    return cards;
}

// The application's device calls on an engine started by a fixture.
class DeviceCalls : public ::testing::Test {
protected:
    // A test may call this again after its fixture did, to run on another configuration. The old
    // client then goes first and the library is reset before the new one is made, the same order
    // as in the fixtures' TearDown.
    void startEngine(const std::string& yaml) {
        if (client) {
            client.reset();
            ParloLibrary::get().parlosim_reset();
        }
        client = std::make_unique<EngineClient>(yaml);
        ASSERT_TRUE(client->started);
        client->lib.command({{"cmd", "waitTimeout"}, {"ms", 50}});
    }
    std::vector<std::string> inputs() {
        return client->stringList(client->lib.parlokit_bindings_ConfigurationController_getAudioInputDeviceList(client->queue));
    }
    std::vector<std::string> outputs() {
        return client->stringList(
            client->lib.parlokit_bindings_ConfigurationController_getAudioOutputDeviceList(client->queue));
    }
    // The engine's answer for a name in one direction, -1 for a name it does not list. The text
    // handle is made for this one call, so the result is stored before the handle is released.
    int32_t index(bool input, const std::string& name) {
        auto& lib = client->lib;
        auto* text = lib.text(name);
        int32_t i = input ? lib.parlokit_bindings_ConfigurationController_getAudioInputDeviceIndex__String(client->queue, text)
                          : lib.parlokit_bindings_ConfigurationController_getAudioOutputDeviceIndex__String(client->queue, text);
        lib.parlokit_std_string_release_handle(text);
        return i;
    }
    // The engine's lists are the stack's cards by direction, each card's index its place in its list.
    void expectListsOf(const Cards& cards) {
        // Whole vectors are compared, so order counts as well as content. The index checks below
        // also need names to be unique within a direction: one name can only give one index.
        EXPECT_EQ(inputs(), cards.capture);
        EXPECT_EQ(outputs(), cards.playback);
        for (std::size_t i = 0; i < cards.capture.size(); ++i)
            EXPECT_EQ(index(true, cards.capture[i]), static_cast<int32_t>(i)) << cards.capture[i];
        for (std::size_t i = 0; i < cards.playback.size(); ++i)
            EXPECT_EQ(index(false, cards.playback[i]), static_cast<int32_t>(i)) << cards.playback[i];
    }
    // Copies the engine's list into a vector: playback, capture, ringing, in that order, with -1
    // for a role that has no card. The iterator is released before the list it walks.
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
    // Takes the device by name, unlike the role setters, which take an index.
    void setVolume(const std::string& device, double level) {
        auto* text = client->lib.text(device);
        client->lib.parlokit_bindings_ConfigurationController_setVolume__String_Double(client->queue, text, level);
        client->lib.parlokit_std_string_release_handle(text);
    }
    // The volumeChanged events the client has so far, as device and level. It does not wait for
    // any, so a test pumps the client before it compares.
    std::vector<std::pair<std::string, double>> volumes() const {
        std::vector<std::pair<std::string, double>> out;
        for (const auto& e : client->eventsOf("volumeChanged"))
            out.emplace_back(e.args[0].get<std::string>(), e.args[1].get<double>());
        return out;
    }

    using Setter = void (*)(int32_t, int32_t);
    // What a test needs to drive one of the setters: where its effect shows in current(), and
    // which list its indexes count in.
    struct Role {
        const char* name;
        Setter set;
        std::size_t position; // in getCurrentAudioDevicesIndex
        bool input;
    };
    // The setters are pointers held by the client's library, so this needs a started client.
    // Ringing takes its indexes from the playback list but has a slot of its own.
    std::vector<Role> roles() const {
        auto& lib = client->lib;
        return {
            {"playback", lib.parlokit_bindings_ConfigurationController_setAudioOutputDevice__Int, 0, false},
            {"capture", lib.parlokit_bindings_ConfigurationController_setAudioInputDevice__Int, 1, true},
            {"ringing", lib.parlokit_bindings_ConfigurationController_setAudioRingtoneDevice__Int, 2, false},
        };
    }

    // Empty until startEngine. The helpers above use it unchecked.
    std::unique_ptr<EngineClient> client;
};

// Each test gets its own folder, ALSA configuration and engine.
class SipDevices : public DeviceCalls {
protected:
    void SetUp() override {
        ParloLibrary::get().parlosim_reset();
        // A writable array, as mkdtemp puts the chosen name in place of the X's.
        char pattern[] = "/tmp/parlo-sip-devices-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the engine starts. The "!" makes ALSA replace the earlier definition of default instead
        // of merging with it.
        std::ofstream(folder + "/asound.conf") << "pcm.!default { type null }\n";
        // ALSA reads the files in this order: the system's definitions first, then ours, which
        // override them. It must be set before the engine starts and looks for cards.
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + folder + "/asound.conf").c_str(), 1);
        startEngine("sip:\n  port: 0\n"); // the stack's cards, not its files: no call is made here
    }
    // The engine goes before the configuration it was started with. Removal reports through the
    // error code, so a leftover file does not throw out of the teardown.
    void TearDown() override {
        client.reset();
        unsetenv("ALSA_CONFIG_PATH");
        ParloLibrary::get().parlosim_reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string folder;
};

TEST_F(SipDevices, TheListsAreTheStacksCardsByDirectionWithTheirIndexes) {
    Cards cards = stackCards();
    // Without these two checks the comparison would also pass on empty lists.
    ASSERT_FALSE(cards.playback.empty()) << "the test's null card is not listed by the stack";
    ASSERT_FALSE(cards.capture.empty());
    expectListsOf(cards);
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
    // The positions 0 to 2 are read below without a check, so a list of another length must end
    // the test here.
    ASSERT_EQ(before.size(), 3u) << "playback, capture, ringing";
    using Setter = void (*)(int32_t, int32_t);
    auto& lib = client->lib;
    // Unlike the fixture's Role, this one carries the length of the list its setter indexes, from
    // which the last good index and the first bad one follow.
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
        // One below the range, one past its end and one far outside. With two cards the good index
        // is 1 and the bad ones are -1, 2 and 1000. Comparing all of current() shows that neither
        // this role nor another moved; -1 is no way to clear a role, although current() uses it
        // for none.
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
    // A -1 cast to size_t below would index far past the end of the list.
    ASSERT_GE(now[0], 0) << "a playback device is in use";
    std::string playing = out[static_cast<std::size_t>(now[0])];
    // Five calls, three events: 40 arrives as it is, 250 is cut to 100 and 0 is a valid level,
    // while the unknown card and the NaN raise nothing.
    setVolume(playing, 40);
    setVolume("no such card", 50);
    setVolume(playing, 250);
    setVolume(playing, std::nan(""));
    setVolume(playing, 0);
    // At least three, not exactly three: a surplus event ends the wait too and then fails the
    // comparison.
    EXPECT_TRUE(client->pumpUntil([&] { return volumes().size() >= 3; }));
    EXPECT_EQ(volumes(), (std::vector<std::pair<std::string, double>>{{playing, 40}, {playing, 100}, {playing, 0}}));
}

// A sound server of the test's own on a socket in its folder: null sinks and sources, no hardware.
class SoundServer {
public:
    // True once the server accepts connections, not merely once its process runs. The folder has
    // to exist and to outlive the server, whose socket, home and log are in it.
    bool start(const std::string& folder) {
        std::filesystem::create_directories(folder + "/home");
        std::filesystem::create_directories(folder + "/run");
        socket = folder + "/run/native";
        // The cards are later looked up by their descriptions, such as SpeakerA, not by their sink
        // or source names.
        std::ofstream(folder + "/server.pa")
            << "load-module module-native-protocol-unix socket=" << socket << " auth-anonymous=1\n"
            << "load-module module-null-sink sink_name=talvano_a sink_properties=device.description=SpeakerA\n"
            << "load-module module-null-sink sink_name=talvano_b sink_properties=device.description=SpeakerB\n"
            << "load-module module-null-source source_name=talvano_mic_a description=MicA\n"
            << "load-module module-null-source source_name=talvano_mic_b description=MicB\n";
        // its own home and runtime folder: nothing of a user's session is read or left behind
        Environment home("HOME", folder + "/home"), runtime("XDG_RUNTIME_DIR", folder + "/run"),
            config("XDG_CONFIG_HOME", folder + "/home");
        // With -n the default script is skipped, so only the modules of server.pa are loaded.
        // Without daemonizing, the server stays the child process that is watched here, and the
        // idle time of -1 keeps it alive while no client is connected.
        bool started = process.start({"pulseaudio", "-n", "-F", folder + "/server.pa", "--daemonize=no",
                                      "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                                      "--log-target=stderr"},
                                     folder + "/server.log");
        return started && listening(10000);
    }
    // pactl against this server; its output, or nullopt when it fails.
    std::optional<std::string> control(const std::vector<std::string>& args, const std::string& folder) {
        std::vector<std::string> argv{"pactl", "--server=unix:" + socket};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess tool;
        // Not started, not finished within ten seconds or a non-zero exit all count as failure.
        if (!tool.start(argv, folder + "/pactl.log") || tool.waitExit(10000) != 0)
            return std::nullopt;
        return tool.log();
    }

    // The bare path, set by start(); clients need it with "unix:" in front. The member hides the
    // system call of the same name inside the class, hence ::socket in listening().
    std::string socket;
    ChildProcess process;

private:
    // Sets a variable for the length of a scope. The child started meanwhile inherits it, and the
    // test process gets its own value back afterwards.
    struct Environment {
        Environment(const char* name, const std::string& value) : name(name) {
            // Copied before setenv, which may invalidate the pointer getenv returned. An empty
            // optional means the variable was not set, which differs from being set to nothing.
            if (const char* old = getenv(name))
                before = old;
            setenv(name, value.c_str(), 1);
        }
        ~Environment() {
            if (before)
                setenv(name, before->c_str(), 1);
            else
                unsetenv(name);
        }
        // Only the pointer is kept, so the name must outlive the object; the callers pass
        // literals.
        const char* name;
        std::optional<std::string> before;
    };
    // Tries to connect every 20 ms until it works or the time is up, with a new descriptor for
    // each try.
    bool listening(int timeoutMs) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a fixed array, and the path needs a terminating zero, which the zeroed
        // address provides as long as one byte stays free. With 108 bytes, as on Linux, a path of
        // 107 characters fits and one of 108 fails at once.
        if (socket.size() >= sizeof address.sun_path)
            return false;
        std::copy(socket.begin(), socket.end(), address.sun_path);
        while (std::chrono::steady_clock::now() < until) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0)
                close(fd);
            if (ok)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

// The position of the card whose name ends in ": " + label, or -1.
int32_t positionOf(const std::vector<std::string>& list, const std::string& label) {
    const std::string end = ": " + label;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The length is checked first, since the subtraction would wrap on a shorter name and
        // compare would throw. For "xyz: SpeakerA", 13 characters, and an ending of 10, the
        // comparison starts at 3.
        if (list[i].size() >= end.size() && list[i].compare(list[i].size() - end.size(), end.size(), end) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The stack may keep its first connection to the sound server for the life of the process: one server for
// the whole suite, which runs alone in its process.
class SipSoundCards : public DeviceCalls {
protected:
    // Runs once, before the first test. PULSE_SERVER is set only when the server is listening, and
    // before any engine of the suite exists, so the first connection already goes to this server.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/parlo-sip-cards-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        suiteFolder = pattern;
        std::ofstream(suiteFolder + "/asound.conf") << "pcm.!default { type null }\n";
        setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + suiteFolder + "/asound.conf").c_str(), 1);
        server = new SoundServer;
        ASSERT_TRUE(server->start(suiteFolder)) << server->process.log();
        setenv("PULSE_SERVER", ("unix:" + server->socket).c_str(), 1);
    }
    static void TearDownTestSuite() {
        // The server is destroyed before its folder is removed.
        delete server;
        server = nullptr;
        unsetenv("PULSE_SERVER");
        unsetenv("ALSA_CONFIG_PATH");
        std::error_code ec;
        std::filesystem::remove_all(suiteFolder, ec);
    }
    // The engine is new for each test, the server is not: a module a test loads stays for the
    // tests after it unless it is unloaded.
    void SetUp() override {
        ASSERT_TRUE(server && server->process.running());
        ParloLibrary::get().parlosim_reset();
        startEngine("sip:\n  port: 0\n");
    }
    void TearDown() override {
        client.reset();
        ParloLibrary::get().parlosim_reset();
    }
    // A null sink of the server for as long as the test wants it; its module number.
    std::optional<std::string> addSpeaker(const std::string& name, const std::string& label) {
        auto out = server->control({"load-module", "module-null-sink", "sink_name=" + name,
                                    "sink_properties=device.description=" + label},
                                   suiteFolder);
        if (!out)
            return std::nullopt;
        // pactl prints the module's number with a line end: "27\n" becomes "27", fit to be passed
        // to removeModule. If nothing but blanks came, npos + 1 is 0 and the whole string is
        // erased.
        out->erase(out->find_last_not_of(" \r\n") + 1);
        return out;
    }
    bool removeModule(const std::string& module) {
        return server->control({"unload-module", module}, suiteFolder).has_value();
    }

    // Static because the suite's set-up and tear-down are, and because all its tests share one
    // server.
    static inline SoundServer* server = nullptr;
    static inline std::string suiteFolder;
};

TEST_F(SipSoundCards, SeveralCardsKeepTheirIndexesAndEachSetterMovesItsRoleAmongThem) {
    Cards cards = stackCards();
    for (const char* label : {"SpeakerA", "SpeakerB"})
        ASSERT_GE(positionOf(cards.playback, label), 0) << label << " is not among the stack's cards";
    for (const char* label : {"MicA", "MicB"})
        ASSERT_GE(positionOf(cards.capture, label), 0) << label << " is not among the stack's cards";
    expectListsOf(cards);

    // every card of a role in turn, the other roles staying where they are
    for (const auto& role : roles()) {
        SCOPED_TRACE(role.name);
        const auto& list = role.input ? cards.capture : cards.playback;
        // Counts down without an unsigned wrap in the body: the test comes before the decrement,
        // so two cards give 1, then 0, and an empty list gives no round.
        for (std::size_t i = list.size(); i-- > 0;) {
            auto before = current();
            ASSERT_EQ(before.size(), 3u);
            role.set(client->queue, static_cast<int32_t>(i));
            auto now = current();
            EXPECT_EQ(now[role.position], static_cast<int32_t>(i)) << list[i];
            // Carries the expected move over into the old state, so the comparison is about the
            // other two roles. If capture goes from 1 to 0 in {0, 1, 0}, both sides must be {0, 0,
            // 0}.
            before[role.position] = now[role.position];
            EXPECT_EQ(now, before) << "another role moved";
        }
    }
}

// One engine runs through the whole test, so the changes have to show without a restart.
TEST_F(SipSoundCards, ACardThatComesOrGoesShowsInTheNextLists) {
    // The label must be absent at first, or finding it later would not prove that the new module
    // brought it.
    ASSERT_LT(positionOf(outputs(), "SpeakerC"), 0);
    auto module = addSpeaker("talvano_c", "SpeakerC");
    ASSERT_TRUE(module) << server->process.log();
    auto out = outputs();
    int32_t added = positionOf(out, "SpeakerC");
    ASSERT_GE(added, 0) << "the new card is not listed";
    EXPECT_EQ(out, stackCards().playback);
    EXPECT_EQ(index(false, out[static_cast<std::size_t>(added)]), added);

    // the new card plays; the other cards keep their names in the list
    client->lib.parlokit_bindings_ConfigurationController_setAudioOutputDevice__Int(client->queue, added);
    EXPECT_EQ(current()[0], added);
    // Copied by name, since out is replaced below and the card's index may shift when another card
    // goes.
    std::string speakerA = out[static_cast<std::size_t>(positionOf(out, "SpeakerA"))];

    ASSERT_TRUE(removeModule(*module)) << server->process.log();
    out = outputs();
    EXPECT_LT(positionOf(out, "SpeakerC"), 0) << "the card that went is still listed";
    EXPECT_EQ(out, stackCards().playback);
    EXPECT_GE(positionOf(out, "SpeakerA"), 0);
    // Looked up again by the name kept from before the removal: the name must still be valid,
    // while its index is whatever the new list gives.
    EXPECT_EQ(index(false, speakerA), positionOf(out, "SpeakerA"));
    // the card in use went: the position names what the stack plays on now, or none
    auto now = current();
    EXPECT_GE(now[0], -1);
    EXPECT_LT(now[0], static_cast<int32_t>(out.size()));
}

} // namespace

} // namespace parlotest
