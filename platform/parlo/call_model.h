#pragma once

#include "platform/parlo/scenario.h"
#include "platform/parlo/value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::parlo {

class Engine;

struct CallRecord {
    std::string id;
    std::string accountId;
    std::string peerUri;
    bool outgoing = true;
    std::string state = "INACTIVE";
    MapList media;
    bool audioMuted = false;
    bool audioPlaying = true;
    bool recording = false;
    bool videoReceiving = false;
    bool capturing = false;
    bool transferring = false;
    bool held = false;
    bool ended = false;
    std::string desktopSharing = "none";
    std::string confId;
    FarEndScript script;
    std::vector<uint64_t> timers;
    // Wall clock, ms since the epoch, for the demo PBX's history; answered: -1 until then.
    int64_t startedAtMs = 0;
    int64_t answeredAtMs = -1;
    // The file of the recording under way (empty when none) and when it began (engine clock).
    std::string recordingPath;
    int64_t recordingSinceMs = 0;
};

// Calls and their far ends. Callers hold the engine lock.
class CallModel {
public:
    explicit CallModel(Engine& engine) : _engine(engine) {}

    std::string place(const std::string& accountId, const std::string& uri, MapList media);
    bool accept(const std::string& accountId, const std::string& callId, MapList media);
    bool hangUp(const std::string& accountId, const std::string& callId);
    bool hold(const std::string& callId, bool hold);
    bool toggleRecording(const std::string& callId);
    bool requestMediaChange(const std::string& callId, MapList media);
    bool attachLocalVideo(const std::string& callId, bool attach);
    bool switchInput(const std::string& callId, const std::string& resource);
    bool controlRtpReceiver(const std::string& callId, const std::string& label, bool play);
    bool transfer(const std::string& callId, const std::string& target);
    std::string playDtmf(const std::string& keys);

    StringMap details(const std::string& accountId, const std::string& callId) const;
    StringList list(const std::string& accountId) const;
    std::optional<MapList> media(const std::string& callId) const;

    // Far end and network side (scenario and control).
    std::string incoming(const std::string& accountId, const std::string& from, bool video,
                         int64_t hangUpAfterMs);
    bool farEnd(const std::string& callId, const std::string& action);

    CallRecord* find(const std::string& callId);
    const CallRecord* find(const std::string& callId) const;
    CallRecord* live(const std::string& callId);
    void setState(CallRecord& call, const std::string& state, int32_t code);
    // Emits the final state, then "OVER", and lets go of conference and video.
    void end(CallRecord& call, const std::string& finalState, int32_t code);
    void startMedia(CallRecord& call);
    static bool videoEnabled(const MapList& media);
    static bool audioMutedIn(const MapList& media);
    static bool videoMutedIn(const MapList& media);

private:
    void timer(CallRecord& call, int64_t ms, void (CallModel::*step)(const std::string&));
    void ring(const std::string& id);
    void answer(const std::string& id);
    void busy(const std::string& id);
    void noAnswer(const std::string& id);
    void fail(const std::string& id);
    void reject(const std::string& id);
    void remoteHangUp(const std::string& id);
    void cancelTimers(CallRecord& call);
    void normaliseMedia(MapList& media) const;
    void reportFinished(const CallRecord& call);
    void startRecording(CallRecord& call);
    // Writes what was recorded so far, from the engine thread.
    void finishRecording(CallRecord& call);

    Engine& _engine;
    std::map<std::string, CallRecord> _calls;
    StringList _order;
    uint64_t _next = 0;
};

} // namespace platform::parlo
