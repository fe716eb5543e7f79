#pragma once

#include "platform/parlo/sip/sip_loop.h"
#include "platform/parlo/sip_backend.h"

#include <nlohmann/json.hpp>

#include <linphone/core.h>

struct _MSPicture;

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::parlo::sip {

class ConferenceMixer;
class LocalCapture;
class MemberDecoder;
struct Tile;

using json = nlohmann::json;

// The SIP engine on the stack. The stack's core lives on one thread of its own: every operation is a
// task run there (the caller waits for its answer) and every callback of the stack fires there, where
// it becomes a listener event queued for the application.
class SipEngine : public SipBackend {
public:
    SipEngine(SipHost& host, SipSettings settings);
    ~SipEngine() override;

    json call(const std::string& operation, const json& args) override;
    void stop() override;
    // The program ends without the exit call: the stack ends what it has, and no event is queued any more.
    void stopForExit();

private:
    struct Account {
        std::string id;
        std::map<std::string, std::string> details;
        LinphoneAccount* account = nullptr;
        LinphoneAuthInfo* auth = nullptr;
        std::string state = "UNREGISTERED";
    };
    struct Call {
        std::string id;
        std::string accountId;
        LinphoneCall* call = nullptr;
        std::string state;
        bool ended = false;
        bool held = false;
        // transfer and recording (sip_calls.cpp)
        bool transferring = false;
        bool recording = false;
        std::string recordPath;
    };

    void run();
    bool busy() const;
    // The stack iterates often for a while after any activity: answers and retransmissions follow it.
    void markActive();
    std::optional<std::chrono::milliseconds> waitLimit() const;

    // On the stack's thread.
    bool createCore();
    void destroyCore();
    json dispatch(const std::string& op, const json& args);
    json addAccount(const std::map<std::string, std::string>& details, const std::string& id);
    void removeAccount(const std::string& id);
    void setRegistering(const std::string& id, bool enabled);
    json codecDetails(uint32_t id) const;
    void setActiveCodecs(const std::vector<uint32_t>& ids);
    json placeCall(const std::string& accountId, const std::string& uri, const json& media);
    Call* callById(const std::string& id);
    Call* callOf(LinphoneCall* call);
    Call& adopt(LinphoneCall* call);
    json callDetails(const Call& call) const;
    void setState(Call& call, const std::string& state, int code);
    uint64_t sendMessage(const std::string& to, const std::map<std::string, std::string>& content);
    int localPort(const std::map<std::string, std::string>& details) const;
    Account* accountOf(LinphoneAccount* account);

    static void onRegistration(LinphoneAccount* account, LinphoneRegistrationState state, const char* message);
    static void onCallState(LinphoneCore* core, LinphoneCall* call, LinphoneCallState state, const char* message);
    static void onMessage(LinphoneCore* core, LinphoneChatRoom* room, LinphoneChatMessage* message);
    static SipEngine* of(LinphoneCore* core);

    // Call roads beyond the basics (sip_calls.cpp).
    std::optional<json> callRoadOp(const std::string& op, const json& args);
    void callRoadState(Call& call, LinphoneCallState state);
    void addCallRoadDetails(const Call& call, json& details) const;
    json transfer(const std::string& callId, const std::string& target);
    json toggleRecording(const std::string& callId);
    std::string recordsFolder() const;
    static void onTransferState(LinphoneCore* core, LinphoneCall* call, LinphoneCallState state);

    mutable HostGate _host; // const operations log too
    SipSettings _settings;

    std::mutex _mutex;
    StackLoop _loop; // wakes the stack's thread for tasks
    std::deque<std::function<void()>> _tasks;
    bool _quit = false;
    std::thread _thread;

    // Stack's thread only.
    LinphoneCore* _core = nullptr;
    std::vector<LinphonePayloadType*> _codecs; // codec id = index + 1
    std::map<std::string, Account> _accounts;
    std::vector<std::string> _accountOrder;
    std::map<std::string, Call> _calls;
    std::vector<std::string> _callOrder;
    uint64_t _nextCall = 0;
    uint64_t _nextMessage = 0;
    std::chrono::steady_clock::time_point _busyUntil{};

    // Presence and sound devices (sip_presence.cpp, sip_devices.cpp), on the stack's thread.
    struct Watch {
        std::string accountId;
        std::string uri; // as the application names the buddy
        LinphoneEvent* event = nullptr;
        bool reported = false; // a state of the buddy went to the application
    };
    struct Publication {
        std::string accountId;
        LinphoneEvent* event = nullptr;
        std::optional<std::pair<bool, std::string>> waiting; // sent once the one under way is answered
        bool withdrawing = false;
    };
    std::optional<json> presenceOp(const std::string& op, const json& args);
    void publish(const std::string& accountId, bool open, const std::string& note);
    bool sendPublication(bool open, const std::string& note);
    void subscribeBuddy(const std::string& accountId, const std::string& uri, bool subscribe);
    void dropWatch(const std::string& uri, bool report);
    // "": every account, unreported. Gracefully: watchers are told "closed" before the withdrawal.
    void endPresence(const std::string& accountId, bool gracefully = false);
    void withdrawPublication(bool gracefully);
    std::optional<json> deviceOp(const std::string& op, const json& args);
    void setVolume(const std::string& device, double level);
    void reportBuddy(Watch& watch, bool open, const std::string& note);
    static void onNotify(LinphoneCore* core, LinphoneEvent* event, const char* name, const LinphoneContent* body);
    static void onSubscriptionState(LinphoneCore* core, LinphoneEvent* event, LinphoneSubscriptionState state);
    static void onPublishState(LinphoneCore* core, LinphoneEvent* event, LinphonePublishState state);
    std::map<std::string, Watch> _watches; // by buddy URI
    std::optional<Publication> _publication;
    // Tones of the current call waiting for the one before them to have gone out.
    void sendDueTone();
    std::string _tonesPending;
    std::chrono::steady_clock::time_point _toneFree{};
    // Video (sip_video.cpp), on the stack's thread.
    struct VideoState;
    std::shared_ptr<VideoState> _video;
    void setUpVideo();
    std::optional<json> videoOp(const std::string& op, const json& args);
    bool sendSource(Call& c);
    void setVideoParams(LinphoneCallParams* params, const json& media) const;
    std::pair<bool, bool> videoOf(const Call& call) const;
    json mediaList(const Call& call) const;
    void addVideoDetails(const Call& call, json& details) const;
    void videoCallState(Call& call, LinphoneCallState state);
    bool updateVideo(Call& call, bool enabled, bool sending);
    // Each decoded picture of a call's far end ("": of the camera's preview) goes to tap too; nullptr: no more.
    void tapFrames(const std::string& callId, std::function<void(const _MSPicture&)> tap);
    // Conferences mixed here (sip_conference.cpp); stack's thread only.
    struct Conference {
        std::string id;
        std::string accountId;
        LinphoneConference* conference = nullptr;
        LinphoneConferenceCbs* cbs = nullptr;
        std::vector<std::string> calls; // member call ids, in joining order
        bool announced = false;         // conferenceCreated sent
        bool infosPending = false;
        bool held = false;
        bool muted = false;
        // mixed video (sip_conference_video.cpp)
        bool video = false;
        uint32_t layout = 0;
        std::string activeStream = "host_video_0";
        std::shared_ptr<ConferenceMixer> mixer;
        bool cameraOn = true;            // our own video goes into the mix
        std::string camera;              // the camera switched to here; none: the engine's
        std::string screen;              // while our screen is shared: its resource ("display://main ...")
        std::shared_ptr<LocalCapture> capture; // our own picture while it is on
        std::map<std::string, std::shared_ptr<MemberDecoder>> decoders; // by member call id
        std::vector<std::string> videoAsked; // member calls whose video we brought back once
    };
    std::optional<json> conferenceOp(const std::string& op, const json& args);
    json joinCalls(const std::string& accountId, const std::string& callId, const std::string& callId2,
                   bool video);
    json addCall(const std::string& callId, const std::string& confId);
    bool addMember(Conference& conference, Call& call);
    Conference* conferenceById(const std::string& id);
    Conference* conferenceOf(const LinphoneConference* conference);
    std::string conferenceIdOf(const Call& call) const;
    json participants(const Conference& conference) const;
    json conferenceMedia(const Conference& conference) const;
    void publishParticipantsSoon(const std::string& confId);
    void removeConference(const std::string& id, bool later);
    void releaseConferences();
    void dropConferences();
    std::optional<json> conferenceVideoOp(const std::string& op, const json& args);
    std::vector<Tile> conferenceTiles(const Conference& conference) const;
    void arrangeConferenceVideo(Conference& conference);
    void endConferenceVideo(Conference& conference);
    std::shared_ptr<MemberDecoder> memberDecoder(Call& call, Conference& conference,
                                                 std::function<void(const _MSPicture&)> sink);
    std::pair<int, int> mixedSize() const;
    std::string ownDevice(const Conference& conference) const;
    bool offersCamera(const std::string& device) const; // among VideoController's devices
    std::shared_ptr<LocalCapture> ownCapture(Conference& conference, std::function<void(const _MSPicture&)> sink);
    json conferenceInput(Conference& conference, const std::string& resource);
    void conferenceVideoCallState(Call& call, LinphoneCallState state);
    static void onConferenceState(LinphoneConference* conference, LinphoneConferenceState state);
    static void onConferenceParticipant(LinphoneConference* conference, const LinphoneParticipant*);
    std::map<std::string, Conference> _conferences;
    std::vector<std::string> _conferenceOrder;
    std::vector<std::function<void()>> _conferenceReleases;
    uint64_t _nextConference = 0;
};

} // namespace platform::parlo::sip
