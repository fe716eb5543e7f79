// Audio conferences on the SIP engine: two calls to SIPp far ends through Kamailio, merged into a conference
// mixed by the stack. Each far end's media goes to a socket of the test, which hears what the mix sends and
// sends a tone of its own back, so each end should hear the other's tone once merged.
#include "sip_session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace parlotest {

namespace {

using json = nlohmann::json;

// Encodes one linear sample as G.711 mu-law: sign bit, 3-bit exponent, 4-bit mantissa, all
// inverted. The clip at 32635 keeps the biased magnitude within 15 bits (32635 + 132 = 32767). For
// 8000 the biased value is 8132, whose top bit 0x1000 gives exponent 5 and mantissa 15, so 0x5F
// inverts to 0xA0; 0 becomes 0xFF.
uint8_t ulaw(int16_t sample) {
    constexpr int bias = 0x84;
    int sign = sample < 0 ? 0x80 : 0;
    int magnitude = std::min(sample < 0 ? -static_cast<int>(sample) : static_cast<int>(sample), 32635) + bias;
    int exponent = 7;
    // The bias sets at least bit 7, so the search for the highest set bit ends at exponent 0 at
    // the lowest.
    for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// A far end's media: counts the RTP packets that reach it, and those carrying more than silence, and from
// the first one on sends 20 ms of a 400 Hz tone in G.711u every 20 ms to where they come from.
class RtpPeer {
public:
    // The thread starts in the body, not in an initializer, so that _stop, declared after the
    // socket, is already built when run() reads it.
    RtpPeer() {
        _fd = openLoopbackUdp(0, &port);
        _thread = std::thread([this] { run(); });
    }
    // The order matters: run() uses the socket until it sees _stop, so the descriptor is closed
    // only after the join. That takes up to about 100 ms, the longest poll in run().
    ~RtpPeer() {
        _stop = true;
        _thread.join();
        close(_fd);
    }
    int port = 0;
    // Both counters are written by the media thread and read by the test's thread, hence atomic.
    std::atomic<int> received{0};
    std::atomic<int> loud{0};

private:
    // One thread both receives and sends: poll sleeps until a packet comes or the next tone packet
    // is due. Nothing is sent before a valid RTP packet has shown where the engine listens.
    void run() {
        using clock = std::chrono::steady_clock;
        sockaddr_in engine{};
        bool known = false;
        auto next = clock::now();
        uint16_t seq = 0;
        uint32_t timestamp = 0;
        while (!_stop) {
            // Negative once the send time has passed; it is raised to 0 below because poll takes a
            // negative timeout as "wait forever".
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - clock::now()).count();
            pollfd p{_fd, POLLIN, 0};
            // Before the first packet there is nothing to send, so the 100 ms timeout only serves
            // to look at _stop again.
            if (poll(&p, 1, known ? static_cast<int>(std::max<int64_t>(wait, 0)) : 100) > 0) {
                uint8_t packet[1500];
                socklen_t len = sizeof engine;
                ssize_t n =
                    recvfrom(_fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&engine), &len);
                // Shorter than the fixed RTP header, or not RTP version 2: not counted, and does
                // not start the tone.
                if (n < 12 || (packet[0] >> 6) != 2)
                    continue;
                known = true;
                ++received;
                int audible = 0;
                // Only payload type 0 (G.711u) is examined, from the byte after the 12-byte header
                // on; a packet of another type counts as received but never as loud.
                for (ssize_t i = 12; (packet[1] & 0x7F) == 0 && i < n; ++i) {
                    // Codes are inverted, so small values are loud. Below 0x60 means exponent 2 or
                    // more, a sample of about 380 upwards: 8000 is 0xA0, masked to 0x20, and
                    // counts; silence is 0xFF, masked to 0x7F, and does not.
                    if ((packet[i] & 0x7F) < 0x60) // far from either zero of the code
                        ++audible;
                }
                // A few stray samples do not make a packet loud; a packet of the 400 Hz tone at
                // this level passes easily.
                if (audible >= 20)
                    ++loud;
                // Back to poll first, so waiting packets are read before the next one is sent.
                continue;
            }
            // poll can time out up to a millisecond early, as the wait was cut to whole
            // milliseconds; the loop then goes round until the packet is really due.
            if (!known || clock::now() < next)
                continue;
            // Stepping from the planned time, not from now, keeps small delays from adding up.
            // After a long gap the schedule restarts instead: a first packet 3 s after
            // construction would otherwise set off a burst of some 150 packets.
            next += std::chrono::milliseconds(20);
            if (next < clock::now())
                next = clock::now() + std::chrono::milliseconds(20);
            // 0x80 is RTP version 2 without padding, extension or contributing sources; the 0
            // after it is payload type G.711u. Sequence number and timestamp follow in network
            // byte order.
            uint8_t out[12 + 160] = {0x80, 0};
            out[2] = static_cast<uint8_t>(seq >> 8);
            out[3] = static_cast<uint8_t>(seq);
            for (int i = 0; i < 4; ++i)
                out[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
            // The stream's source identifier (SSRC), the same in every packet; the port's low byte
            // usually sets the two ends apart.
            out[8] = 0x12;
            out[9] = 0x34;
            out[10] = 0x56;
            out[11] = static_cast<uint8_t>(port);
            // The timestamp doubles as the sample index, so the sine runs on without a break
            // between packets. At 8000 samples a second one period is 20 samples, and a packet
            // holds 8 whole ones.
            for (int i = 0; i < 160; ++i)
                out[12 + i] =
                    ulaw(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 400 * (timestamp + i) / 8000.0)));
            ++seq;
            // RTP time for this codec counts samples, not milliseconds: 20 ms at 8000 Hz is 160.
            timestamp += 160;
            sendto(_fd, out, sizeof out, 0, reinterpret_cast<sockaddr*>(&engine), sizeof engine);
        }
    }
    int _fd = -1;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// The re-INVITEs a SIPp far end received (INVITEs inside the dialog), from its message trace.
std::vector<std::string> reInvites(const std::string& trace) {
    std::vector<std::string> out;
    // The leading newline ties the match to a request line, so a header such as CSeq that also
    // names INVITE is not taken for one.
    for (auto at = trace.find("\nINVITE sip:"); at != std::string::npos;
         at = trace.find("\nINVITE sip:", at + 1)) {
        // Only the headers are kept, up to the blank line; a message cut off before it runs to the
        // end of the trace.
        auto end = trace.find("\r\n\r\n", at);
        std::string message = trace.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::istringstream lines(message);
        for (std::string line; std::getline(lines, line);) {
            // A tag in To marks a request inside an existing dialog; the INVITE that opens the
            // call has none. "t:" is the header's compact form.
            if ((line.rfind("To:", 0) == 0 || line.rfind("t:", 0) == 0) &&
                line.find(";tag=") != std::string::npos)
                out.push_back(message);
        }
    }
    return out;
}

// A zero sipPort means "not chosen yet" and is filled in by startFarEnd(). The media socket is
// open as soon as the object exists, so its port is known before SIPp starts.
struct FarEnd {
    int sipPort = 0;
    RtpPeer media;
    ChildProcess sipp;
    std::string trace;
};

class SipConferenceTest : public SipSession {
protected:
    void SetUp() override {
        SipSession::SetUp();
        // the registrar sends the calls for "uas" to the first far end
        first.sipPort = uasPort;
    }
    void TearDown() override {
        if (account)
            ParloLibrary::get().parlokit_std_string_release_handle(account);
        client.reset();
        first.sipp.stop();
        second.sipp.stop();
        SipSession::TearDown();
    }

    // True once SIPp listens on its SIP port, so that a call placed next finds it. It handles one
    // call (-m 1) and exits, and a call stuck for 40 s counts as an error; the tests rely on this
    // when they expect exit code 0.
    bool startFarEnd(FarEnd& end, const std::string& name, const std::string& scenario) {
        if (end.sipPort == 0)
            end.sipPort = freeUdpPort();
        end.trace = folder + "/" + name + "-messages.log";
        return end.sipp.start({"sipp", "-sf", sippFixture(scenario), "-i",
                               "127.0.0.1", "-p", std::to_string(end.sipPort), "-key", "rtp_port",
                               std::to_string(end.media.port), "-m", "1", "-timeout", "40", "-timeout_error",
                               "-nostdin", "-trace_msg", "-message_file", end.trace},
                              folder + "/" + name + ".log") &&
               end.sipp.waitUntilBinds(end.sipPort, 20000);
    }

    // The account's native string is made once and shared by the helpers below, which therefore
    // need this to have run; TearDown() releases it.
    void startEngine() {
        SipSession::startEngine();
        account = client->lib.text("talvano");
    }

    // Both far ends called and talking.
    void callBoth() {
        // The ids go to members because gtest's ASSERT macros need a function returning void. The
        // first call is routed by the registrar, the second is addressed straight to the far end's
        // port, which startFarEnd() must have chosen by then.
        a = client->place("sip:uas@talvano.test");
        ASSERT_FALSE(a.empty());
        ASSERT_TRUE(pump([&] { return callReached(a, "CURRENT"); })) << registrar.process.log();
        b = client->place("sip:far@127.0.0.1:" + std::to_string(second.sipPort));
        ASSERT_FALSE(b.empty());
        ASSERT_TRUE(pump([&] { return callReached(b, "CURRENT"); })) << registrar.process.log();
    }

    // Both calls belong to the same account, so it is passed twice. False means the engine
    // refused; the two id strings are released either way.
    bool join(const std::string& one, const std::string& other) {
        auto& lib = client->lib;
        auto* x = lib.text(one);
        auto* y = lib.text(other);
        bool ok =
            lib.parlokit_bindings_CallController_joinParticipant__String_String_String_String_Boolean_Boolean(
                client->queue, account, x, account, y, 1, 1) != 0;
        lib.parlokit_std_string_release_handle(x);
        lib.parlokit_std_string_release_handle(y);
        return ok;
    }
    bool add(const std::string& call, const std::string& conf) {
        auto& lib = client->lib;
        auto* x = lib.text(call);
        auto* y = lib.text(conf);
        bool ok = lib.parlokit_bindings_CallController_addParticipant__String_String_String_String(
                      client->queue, account, x, account, y) != 0;
        lib.parlokit_std_string_release_handle(x);
        lib.parlokit_std_string_release_handle(y);
        return ok;
    }
    std::vector<std::string> conferences() {
        return client->stringList(
            client->lib.parlokit_bindings_CallController_getConferenceList__String(client->queue, account));
    }
    std::map<std::string, std::string> conferenceDetails(const std::string& conf) {
        auto* id = client->lib.text(conf);
        auto out = client->stringMap(
            client->lib.parlokit_bindings_CallController_getConferenceDetails__String_String(client->queue,
                                                                                             account, id));
        client->lib.parlokit_std_string_release_handle(id);
        return out;
    }
    // The last participant list of the conference, or null before the first.
    json lastParticipants(const std::string& conf) const {
        // A default json is null, which merge() tells from a list with is_array(). Later events
        // overwrite earlier ones, so the newest list wins.
        json last;
        for (const auto& e : client->eventsOf("onConferenceInfosUpdated")) {
            if (e.args[0] == conf)
                last = e.args[1];
        }
        return last;
    }
    // Merges the two calls; the conference's id once its participants came.
    std::string merge() {
        // EXPECT rather than ASSERT, since the function returns a value. Without a conference the
        // id stays empty, which callers check.
        EXPECT_TRUE(join(a, b)) << json(client->statesOf(a)).dump() << json(client->statesOf(b)).dump();
        std::string conf;
        EXPECT_TRUE(pump([&] {
            if (!client->seen("conferenceCreated"))
                return false;
            conf = client->eventsOf("conferenceCreated")[0].args[1];
            json p = lastParticipants(conf);
            // The host and the two calls; lists sent while members are still joining are shorter
            // and are passed over.
            return p.is_array() && p.size() == 3;
        })) << registrar.process.log();
        return conf;
    }

    FarEnd first, second;
    parlo_string* account = nullptr;
    std::string a, b;
};

TEST_F(SipConferenceTest, TwoCallsMergeIntoAMixedConferenceThatEndsWhenOneFarEndLeaves) {
    ASSERT_TRUE(startFarEnd(first, "first", "uas_conference_leave.xml"));
    ASSERT_TRUE(startFarEnd(second, "second", "uas_conference.xml"));
    startEngine();
    signInAlice();
    callBoth();
    std::string conf = merge();
    ASSERT_FALSE(conf.empty());

    // the events in the order the application builds its conference state from
    std::vector<std::string> order;
    for (const auto& e : client->events()) {
        if (e.slot.rfind("conference", 0) == 0 || e.slot == "onConferenceInfosUpdated")
            order.push_back(e.slot);
    }
    // Guards the begin() + 3 below, which would run past the end of a shorter list.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(
        std::vector<std::string>(order.begin(), order.begin() + 3),
        (std::vector<std::string>{"conferenceCreated", "conferenceChanged", "onConferenceInfosUpdated"}));
    EXPECT_EQ(client->eventsOf("conferenceCreated")[0].args, json({"talvano", conf}));
    EXPECT_EQ(client->eventsOf("conferenceChanged")[0].args, json({"talvano", conf, "ACTIVE_ATTACHED"}));
    EXPECT_NE(conf, a);
    EXPECT_NE(conf, b);
    EXPECT_EQ(conferences(), std::vector<std::string>{conf}) << "hosted here";
    EXPECT_EQ(client->callDetails(a)["CONF_ID"], conf);
    EXPECT_EQ(client->callDetails(b)["CONF_ID"], conf);
    auto details = conferenceDetails(conf);
    EXPECT_EQ(details["ID"], conf);
    // Counts the far ends only, while the participant list below also has the host.
    EXPECT_EQ(details["PARTICIPANTS"], "2");

    // the host's own tile first, then one per call, each with every key the application reads
    json participants = lastParticipants(conf);
    ASSERT_EQ(participants.size(), 3u) << participants.dump();
    for (const auto& p : participants) {
        for (const char* key : {"x", "y", "w", "h", "videoMuted", "recording", "active", "isModerator",
                                "handRaised", "audioModeratorMuted", "uri", "sinkId", "device", "callId",
                                "voiceActivity", "audioLocalMuted"}) {
            // contains() must come first: p is const, and operator[] on a const json must not be
            // given a missing key.
            ASSERT_TRUE(p.contains(key) && p[key].is_string()) << key << " in " << p.dump();
        }
        // Sizes travel as text, so they must parse as numbers.
        EXPECT_NO_THROW((void)std::stoi(p["w"].get<std::string>()));
    }
    EXPECT_EQ(participants[0]["uri"], "");
    EXPECT_EQ(participants[0]["isModerator"], "true");
    EXPECT_EQ(participants[0]["callId"], "");
    EXPECT_EQ(participants[1]["callId"], a);
    EXPECT_EQ(participants[1]["uri"], "uas <sip:uas@talvano.test>");
    EXPECT_EQ(participants[2]["callId"], b);
    EXPECT_EQ(participants[2]["uri"], "far <sip:far@127.0.0.1:" + std::to_string(second.sipPort) + ">");
    for (const char* key : {"videoMuted", "audioLocalMuted", "audioModeratorMuted"})
        EXPECT_EQ(participants[1][key], key == std::string("videoMuted") ? "true" : "false") << key;

    // the stack mixes: each end hears the other's tone (without a sound card nothing is sent before the
    // merge)
    EXPECT_TRUE(pump([&] { return first.media.loud >= 10 && second.media.loud >= 10; }))
        << "first end heard " << first.media.loud << " of " << first.media.received << ", second "
        << second.media.loud << " of " << second.media.received;

    // the first end hangs up: one call is left, the conference is gone and the call talks on
    ASSERT_TRUE(pump([&] { return client->seen("conferenceRemoved"); }, 15000)) << first.sipp.log();
    EXPECT_EQ(client->eventsOf("conferenceRemoved")[0].args, json({"talvano", conf}));
    ASSERT_TRUE(pump([&] { return callReached(a, "OVER"); }));
    EXPECT_TRUE(conferences().empty());
    EXPECT_TRUE(conferenceDetails(conf).empty());
    // The remaining call must lose its link to the conference and still be CURRENT.
    EXPECT_EQ(client->callDetails(b)["CONF_ID"], "");
    EXPECT_EQ(client->statesOf(b).back(), "CURRENT");
    for (const auto& e : client->eventsOf("onConferenceInfosUpdated"))
        EXPECT_FALSE(e.args[1].empty()) << "an empty list would end the conference on its own";

    EXPECT_TRUE(client->hangUp(b));
    ASSERT_TRUE(pump([&] { return callReached(b, "OVER"); }));
    // Exit code 0 says SIPp saw its whole scenario through, with the messages in the order it
    // expects.
    EXPECT_EQ(first.sipp.waitExit(5000), 0) << first.sipp.log();
    EXPECT_EQ(second.sipp.waitExit(5000), 0) << second.sipp.log();

    // both ends were told by re-INVITE that they now talk to a conference focus
    for (const FarEnd* end : {&first, &second}) {
        // Read only after SIPp has exited, when its trace is complete.
        auto updates = reInvites(fileText(end->trace));
        ASSERT_FALSE(updates.empty()) << end->trace;
        // One re-INVITE carrying isfocus is enough; others may have been sent for other changes.
        bool focus = false;
        for (const auto& m : updates)
            focus = focus || m.find("isfocus") != std::string::npos;
        EXPECT_TRUE(focus) << updates.back();
    }
}

TEST_F(SipConferenceTest, TheConferenceIsHeldMutedAndHungUpAsOneAndRefusedMergesChangeNothing) {
    ASSERT_TRUE(startFarEnd(first, "first", "uas_conference.xml"));
    ASSERT_TRUE(startFarEnd(second, "second", "uas_conference.xml"));
    startEngine();
    signInAlice();
    callBoth();

    struct Refused {
        const char* name;
        std::function<bool()> merge;
    } refused[] = {
        {"a call with itself", [&] { return join(a, a); }},
        {"an unknown call", [&] { return join(a, "999"); }},
        {"into an unknown conference", [&] { return add(a, "conf-9"); }},
        {"a call id taken for a conference", [&] { return add(a, b); }},
    };
    // Run while both calls are up but no conference exists, so the empty list afterwards shows
    // that no refused merge left one behind. The real merge then proves that both calls are still
    // usable.
    for (const auto& r : refused)
        EXPECT_FALSE(r.merge()) << r.name;
    EXPECT_TRUE(conferences().empty());

    std::string conf = merge();
    ASSERT_FALSE(conf.empty());
    EXPECT_FALSE(join(a, b)) << "both are in the conference already";
    EXPECT_FALSE(add(a, conf)) << "already a member";

    // hold: we leave the mix, the far ends stay in it; then back
    struct Step {
        const char* name;
        // Hold and unhold share a signature, so one loop checks both through this pointer.
        uint8_t (*op)(int32_t, parlo_string*, parlo_string*);
        std::string state;
        std::size_t tiles;
    };
    auto& lib = client->lib;
    for (const Step& step :
         {Step{"hold", lib.parlokit_bindings_CallController_holdConference__String_String, "HOLD", 2},
          Step{"unhold", lib.parlokit_bindings_CallController_unholdConference__String_String,
               "ACTIVE_ATTACHED", 3}}) {
        SCOPED_TRACE(step.name);
        // Events pile up over the test, so a new list is recognised by the count growing past this
        // value.
        std::size_t updates = client->eventsOf("onConferenceInfosUpdated").size();
        auto* id = lib.text(conf);
        EXPECT_NE(step.op(client->queue, account, id), 0);
        // Repeating the operation is refused, as the conference is already in that state.
        EXPECT_EQ(step.op(client->queue, account, id), 0) << "already so";
        lib.parlokit_std_string_release_handle(id);
        ASSERT_TRUE(pump([&] { return client->eventsOf("onConferenceInfosUpdated").size() > updates; }));
        EXPECT_EQ(client->eventsOf("conferenceChanged").back().args, json({"talvano", conf, step.state}));
        EXPECT_EQ(conferenceDetails(conf)["STATE"], step.state);
        // Held, the host's own tile is gone and the two far ends remain; unhold brings it back to
        // 3.
        EXPECT_EQ(lastParticipants(conf).size(), step.tiles);
    }

    // the microphone button: the conference's media with audio muted, answered as for a call
    auto media = client->mediaList(conf);
    // An audio-only conference has a single entry; it is changed in this copy and sent back whole.
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0]["MUTED"], "false");
    media[0]["MUTED"] = "true";
    auto* id = lib.text(conf);
    auto* list = client->toNative(media);
    EXPECT_NE(
        lib.parlokit_bindings_CallController_requestMediaChange__String_String_ListOf_bindingsMapOf_String_to_String(
            client->queue, account, id, list),
        0);
    lib.parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle(list);
    lib.parlokit_std_string_release_handle(id);
    ASSERT_TRUE(pump([&] { return client->seen("audioMuted"); }));
    // The event carries the conference's id where a single call would have its own.
    EXPECT_EQ(client->eventsOf("audioMuted")[0].args, json({conf, true}));
    // Not waited for: it has to be there by the time audioMuted is.
    ASSERT_TRUE(client->seen("mediaNegotiationStatus"));
    EXPECT_EQ(client->eventsOf("mediaNegotiationStatus").back().args[0], conf);
    EXPECT_EQ(client->mediaList(conf)[0]["MUTED"], "true");
    ASSERT_TRUE(pump([&] { return lastParticipants(conf)[0]["audioLocalMuted"] == "true"; }));

    // The conference's id in place of a call's ends both calls at once.
    EXPECT_TRUE(client->hangUp(conf));
    ASSERT_TRUE(pump([&] { return callReached(a, "OVER") && callReached(b, "OVER"); }));
    ASSERT_TRUE(pump([&] { return client->seen("conferenceRemoved"); }));
    // Two calls end, but the conference may be reported as removed only once.
    EXPECT_EQ(client->eventsOf("conferenceRemoved").size(), 1u);
    EXPECT_TRUE(conferences().empty());
    EXPECT_EQ(first.sipp.waitExit(5000), 0) << first.sipp.log();
    EXPECT_EQ(second.sipp.waitExit(5000), 0) << second.sipp.log();
}

} // namespace

} // namespace parlotest
