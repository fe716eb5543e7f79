/*
 * Simulates the life of phone calls: a scripted far end rings, answers, refuses or hangs up, while
 * the user's side places, accepts, holds and ends calls. Records sit in _calls, and _order keeps
 * their ids in order of creation. Most commands check and change the record at once, then post a
 * step through the engine that looks the call up again by id and emits the events. A call finishes
 * in end, which withdraws its timers, closes its recording and stops its video before the closing
 * OVER. Ended records are not erased here, so details can still be read.
 */
#include "platform/parlo/call_model.h"

#include "platform/parlo/account_model.h"
#include "platform/parlo/call_recorder.h"
#include "platform/parlo/conference_model.h"
#include "platform/parlo/engine.h"
#include "platform/parlo/finished_call_reporter.h"
#include "platform/parlo/video_model.h"

#include <algorithm>
#include <chrono>

namespace platform::parlo {

namespace {

// Wall time, which can jump when the system clock is set; recordings are measured with the
// scheduler's clock instead.
int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool isVideo(const StringMap& entry) {
    auto it = entry.find("MEDIA_TYPE");
    return it != entry.end() && it->second == "MEDIA_TYPE_VIDEO";
}
bool isAudio(const StringMap& entry) {
    auto it = entry.find("MEDIA_TYPE");
    return it != entry.end() && it->second == "MEDIA_TYPE_AUDIO";
}
// Only the exact text true counts; a missing key, 1 or TRUE reads as false.
bool flag(const StringMap& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->second == "true";
}
const char* text(bool value) {
    return value ? "true" : "false";
}

} // namespace

// One enabled video entry anywhere is enough, muted or not. videoMutedIn, by contrast, looks only
// at the first video entry.
bool CallModel::videoEnabled(const MapList& media) {
    return std::any_of(media.begin(), media.end(),
                       [](const StringMap& e) { return isVideo(e) && flag(e, "ENABLED"); });
}
bool CallModel::audioMutedIn(const MapList& media) {
    for (const auto& entry : media) {
        if (isAudio(entry))
            return flag(entry, "MUTED");
    }
    return false;
}
// The first video entry decides, and a disabled one counts as muted. A call without video counts
// as muted too, so adding unmuted video to an audio call is announced as an unmute.
bool CallModel::videoMutedIn(const MapList& media) {
    for (const auto& entry : media) {
        if (isVideo(entry))
            return flag(entry, "MUTED") || !flag(entry, "ENABLED");
    }
    return true;
}

// Fills gaps and leaves given values alone, except for an empty video SOURCE, which becomes the
// default camera. The readers above take a missing ENABLED as false, so without this step an entry
// that doesn't mention it would be switched off.
void CallModel::normaliseMedia(MapList& media) const {
    for (auto& entry : media) {
        if (isVideo(entry) && entry["SOURCE"].empty())
            entry["SOURCE"] = "camera://" + _engine.video().defaultDevice();
        if (!entry.count("LABEL"))
            entry["LABEL"] = isVideo(entry) ? "video_0" : "audio_0";
        if (!entry.count("ENABLED"))
            entry["ENABLED"] = "true";
        if (!entry.count("MUTED"))
            entry["MUTED"] = "false";
        if (!entry.count("SOURCE"))
            entry["SOURCE"] = "";
    }
}

CallRecord* CallModel::find(const std::string& callId) {
    auto it = _calls.find(callId);
    return it == _calls.end() ? nullptr : &it->second;
}
const CallRecord* CallModel::find(const std::string& callId) const {
    auto it = _calls.find(callId);
    return it == _calls.end() ? nullptr : &it->second;
}
// The usual way in for commands and posted steps: an ended call gives null, so a step that comes
// too late does nothing.
CallRecord* CallModel::live(const std::string& callId) {
    CallRecord* call = find(callId);
    return (call && !call->ended) ? call : nullptr;
}

// The step keeps the id, not the record, and looks the call up when it runs. The timer's id is
// noted on the call so that cancelTimers can withdraw it; ids of steps that already ran stay in
// the list until then.
void CallModel::timer(CallRecord& call, int64_t ms, void (CallModel::*step)(const std::string&)) {
    std::string id = call.id;
    call.timers.push_back(_engine.after(ms, [this, id, step] { (this->*step)(id); }));
}

void CallModel::cancelTimers(CallRecord& call) {
    for (uint64_t timerId : call.timers)
        _engine.cancel(timerId);
    call.timers.clear();
}

// The first CURRENT starts the talk time. Coming back from hold sets CURRENT again, but
// answeredAtMs is no longer negative and keeps its value.
void CallModel::setState(CallRecord& call, const std::string& state, int32_t code) {
    call.state = state;
    if (state == "CURRENT" && call.answeredAtMs < 0)
        call.answeredAtMs = wallClockMs();
    _engine.emit(ListenerKind::Call, "callStateChanged", {call.accountId, call.id, state, code});
}

std::string CallModel::place(const std::string& accountId, const std::string& uri, MapList media) {
    if (!_engine.accounts().has(accountId) || uri.empty())
        return {};
    CallRecord call;
    // incoming draws from the same counter, so the two kinds of call don't share an id; with _next
    // at 0, the first is 4101.
    call.id = std::to_string(4100 + ++_next);
    call.accountId = accountId;
    call.peerUri = uri;
    call.outgoing = true;
    call.startedAtMs = wallClockMs();
    call.script = _engine.scenario().farEndFor(uri);
    if (media.empty())
        media.push_back({{"MEDIA_TYPE", "MEDIA_TYPE_AUDIO"},
                         {"ENABLED", "true"},
                         {"MUTED", "false"},
                         {"LABEL", "audio_0"}});
    normaliseMedia(media);
    call.media = std::move(media);
    call.audioMuted = audioMutedIn(call.media);
    std::string id = call.id;
    _order.push_back(id);
    CallRecord& stored = _calls[id] = std::move(call);

    _engine.emit(ListenerKind::Call, "newCall", {accountId, id, uri});
    // Posted instead of set here, and kept with the timers so that an early answer or end
    // withdraws it.
    stored.timers.push_back(_engine.after(0, [this, id] {
        if (CallRecord* c = live(id))
            setState(*c, "CONNECTING", 0);
    }));
    const FarEndScript& s = stored.script;
    // Delays count from the moment of placing, so the second step adds both. For noAnswer with
    // ringAfterMs 1000 and noAnswerAfterMs 20000, the call rings at 1000 and fails at 21000.
    // saturatingAdd keeps huge script values from wrapping round. An action not named here ends up
    // in the last branch and is answered.
    if (s.action == "busy") {
        timer(stored, s.ringAfterMs, &CallModel::busy);
    } else if (s.action == "failure") {
        timer(stored, s.ringAfterMs, &CallModel::fail);
    } else if (s.action == "noAnswer") {
        timer(stored, s.ringAfterMs, &CallModel::ring);
        timer(stored, saturatingAdd(s.ringAfterMs, s.noAnswerAfterMs), &CallModel::noAnswer);
    } else if (s.action == "reject") {
        timer(stored, s.ringAfterMs, &CallModel::ring);
        timer(stored, saturatingAdd(s.ringAfterMs, s.answerAfterMs), &CallModel::reject);
    } else {
        timer(stored, s.ringAfterMs, &CallModel::ring);
        timer(stored, saturatingAdd(s.ringAfterMs, s.answerAfterMs), &CallModel::answer);
    }
    return id;
}

void CallModel::ring(const std::string& id) {
    // A ring that arrives late must not pull a talking call back.
    if (CallRecord* c = live(id); c && c->state != "CURRENT")
        setState(*c, "RINGING", 180);
}

void CallModel::answer(const std::string& id) {
    CallRecord* c = live(id);
    if (!c || c->state == "CURRENT" || c->state == "HOLD")
        return;
    // Withdraws ringing and give-up steps still waiting, as when farEnd answers ahead of the
    // script. It has to come before the hang-up timer is added, or that would be withdrawn too.
    cancelTimers(*c);
    setState(*c, "CURRENT", 200);
    startMedia(*c);
    if (c->script.hangUpAfterMs >= 0)
        timer(*c, c->script.hangUpAfterMs, &CallModel::remoteHangUp);
}

// A script status of 0 selects the default code, here 486; the three steps below do the same with
// 480, 404 and 603.
void CallModel::busy(const std::string& id) {
    if (CallRecord* c = live(id))
        end(*c, "PEER_BUSY", c->script.status ? c->script.status : 486);
}

void CallModel::noAnswer(const std::string& id) {
    if (CallRecord* c = live(id))
        end(*c, "FAILURE", c->script.status ? c->script.status : 480);
}

void CallModel::fail(const std::string& id) {
    if (CallRecord* c = live(id))
        end(*c, "FAILURE", c->script.status ? c->script.status : 404);
}

void CallModel::reject(const std::string& id) {
    if (CallRecord* c = live(id))
        end(*c, "HANGUP", c->script.status ? c->script.status : 603);
}

void CallModel::remoteHangUp(const std::string& id) {
    if (CallRecord* c = live(id))
        end(*c, "HANGUP", 0);
}

// Called on answer and when video is switched on later, so it may find part of the work done: the
// two flags keep decoding and capture from starting twice for one call. Receiving needs a script
// with video; sending needs our own video to be unmuted. A call in a conference starts no decoding
// of its own.
void CallModel::startMedia(CallRecord& call) {
    const Scenario& s = _engine.scenario();
    if (videoEnabled(call.media) && call.script.video && !call.videoReceiving) {
        call.videoReceiving = true;
        if (call.confId.empty())
            _engine.video().startDecoding(call.id, s.videoWidth, s.videoHeight, false);
    }
    bool sending = videoEnabled(call.media) && !videoMutedIn(call.media);
    if (sending && !call.capturing) {
        call.capturing = true;
        _engine.video().captureStarted();
    }
}

// Doesn't check whether the call has ended, so callers must reach it through live, or as hangUp
// does. Listeners get two events, first the cause and then OVER, with the same code.
void CallModel::end(CallRecord& call, const std::string& finalState, int32_t code) {
    // Done first so that no scripted step and no open recording outlasts the call; ended is set
    // before the first event, so live no longer finds it.
    cancelTimers(call);
    finishRecording(call);
    call.ended = true;
    setState(call, finalState, code);
    if (call.videoReceiving) {
        call.videoReceiving = false;
        if (call.confId.empty())
            _engine.video().stopDecoding(call.id);
    }
    if (call.capturing) {
        call.capturing = false;
        _engine.video().captureStopped();
    }
    if (!call.confId.empty())
        _engine.conferences().callLeft(call.id);
    call.state = "OVER";
    _engine.emit(ListenerKind::Call, "callStateChanged",
                 {call.accountId, call.id, std::string("OVER"), code});
    reportFinished(call);
}

// An empty address switches the report off. Talk time runs from the first CURRENT, holds included:
// answered at 10000 and over at 73500 gives 63500 ms. The floor of 0 covers a wall clock that was
// set back meanwhile; an unanswered call also reports 0.
void CallModel::reportFinished(const CallRecord& call) {
    const std::string& address = _engine.scenario().finishedCalls;
    if (address.empty())
        return;
    FinishedCall finished;
    const StringMap account = _engine.accounts().details(call.accountId);
    if (auto it = account.find("Account.username"); it != account.end())
        finished.user = it->second;
    finished.peer = call.peerUri;
    finished.outgoing = call.outgoing;
    finished.answered = call.answeredAtMs >= 0;
    finished.startedAtMs = call.startedAtMs;
    finished.talkedMs = finished.answered ? std::max<int64_t>(0, wallClockMs() - call.answeredAtMs) : 0;
    FinishedCallReporter::report(address, finished);
}

// Takes only an incoming call of this account that still waits for an answer. An empty media list
// keeps what incoming set up.
bool CallModel::accept(const std::string& accountId, const std::string& callId, MapList media) {
    CallRecord* c = live(callId);
    if (!c || c->accountId != accountId || c->outgoing || c->state != "INCOMING")
        return false;
    // Withdraws the caller's own give-up timer, which incoming may have started.
    cancelTimers(*c);
    if (!media.empty()) {
        normaliseMedia(media);
        c->media = std::move(media);
        c->audioMuted = audioMutedIn(c->media);
    }
    std::string id = c->id;
    // As a SIP user agent does: answering puts the account's talking calls on hold, so that
    // only one call has the microphone. Calls joined into a conference stay with it.
    for (const auto& otherId : _order) {
        CallRecord& other = _calls.at(otherId);
        if (otherId != id && !other.ended && other.accountId == accountId && other.confId.empty() &&
            other.state == "CURRENT" && !other.held)
            hold(otherId, true);
    }
    // Set at once so that a second accept fails the INCOMING check; listeners hear of it from the
    // posted step.
    c->state = "CONNECTING";
    c->timers.push_back(_engine.after(0, [this, id] {
        if (CallRecord* call = live(id))
            setState(*call, "CONNECTING", 0);
    }));
    c->timers.push_back(_engine.after(_engine.scenario().answerDelayMs, [this, id] {
        CallRecord* call = live(id);
        if (!call)
            return;
        // This step's own id is still in the list, so the list is emptied rather than cancelled.
        call->timers.clear();
        setState(*call, "CURRENT", 200);
        startMedia(*call);
        if (call->script.hangUpAfterMs >= 0)
            timer(*call, call->script.hangUpAfterMs, &CallModel::remoteHangUp);
    }));
    return true;
}

bool CallModel::hangUp(const std::string& accountId, const std::string& callId) {
    CallRecord* c = live(callId);
    if (!c || c->accountId != accountId)
        return false;
    bool rejecting = !c->outgoing && c->state == "INCOMING";
    cancelTimers(*c);
    // the state changes at once; the events follow from the engine thread
    c->ended = true;
    std::string id = c->id;
    _engine.after(0, [this, id, rejecting] {
        // Uses find, because live would skip a call already marked ended. The mark is lifted only
        // until end sets it again, before its first event.
        if (CallRecord* call = find(id)) {
            call->ended = false;
            end(*call, "HANGUP", rejecting ? 603 : 0);
        }
    });
    return true;
}

// held changes at once and turns away a repeated request; state follows after answerDelayMs. The
// posted step isn't kept in timers, so its own live check is what stops it once the call has
// ended.
bool CallModel::hold(const std::string& callId, bool hold) {
    CallRecord* c = live(callId);
    if (!c || c->held == hold)
        return false;
    if (hold && c->state != "CURRENT")
        return false;
    c->held = hold;
    std::string id = c->id;
    _engine.after(_engine.scenario().answerDelayMs, [this, id, hold] {
        CallRecord* call = live(id);
        if (!call)
            return;
        if (hold) {
            setState(*call, "HOLD", 0);
        } else {
            setState(*call, "UNHOLD", 0);
            setState(*call, "CURRENT", 0);
        }
    });
    return true;
}

bool CallModel::toggleRecording(const std::string& callId) {
    CallRecord* c = live(callId);
    if (!c)
        return false;
    c->recording = !c->recording;
    std::string id = c->id;
    bool recording = c->recording;
    if (recording)
        startRecording(*c);
    else
        finishRecording(*c);
    // Empty after a stop, as finishRecording has cleared it; it is sent only after a start.
    // Captured by value, so a later stop can't change it.
    std::string path = c->recordingPath;
    _engine.after(_engine.scenario().answerDelayMs, [this, id, recording, path] {
        _engine.emit(ListenerKind::Call, "recordingStateChanged", {id, int32_t{recording ? 1 : 0}});
        if (recording)
            _engine.emit(ListenerKind::Call, "recordPlaybackFilepath", {id, path});
    });
    return true;
}

void CallModel::startRecording(CallRecord& call) {
    const Scenario& s = _engine.scenario();
    const std::string folder = s.recordsPath.empty() ? s.homePath + "/Music/vpbx-records" : s.recordsPath;
    call.recordingPath = CallRecorder::pathFor(folder, call.id, call.peerUri);
    call.recordingSinceMs = _engine.scheduler().now();
}

void CallModel::finishRecording(CallRecord& call) {
    // An empty path means that no recording is running, which lets end call this in any case.
    // Clearing the path below keeps a second call from writing the file again.
    if (call.recordingPath.empty())
        return;
    const std::string path = call.recordingPath;
    const int64_t ms = _engine.scheduler().now() - call.recordingSinceMs;
    call.recordingPath.clear();
    _engine.after(0, [path, ms] { CallRecorder::write(path, ms); });
}

// Replaces the whole list: an entry left out is gone. Old and new values are read up front and
// travel with the step, because by the time it runs the record no longer holds the old list.
bool CallModel::requestMediaChange(const std::string& callId, MapList media) {
    CallRecord* c = live(callId);
    if (!c)
        return false;
    normaliseMedia(media);
    bool audioWas = audioMutedIn(c->media);
    bool videoWas = videoMutedIn(c->media);
    bool videoOnBefore = videoEnabled(c->media);
    c->media = std::move(media);
    c->audioMuted = audioMutedIn(c->media);
    bool audioNow = c->audioMuted;
    bool videoNow = videoMutedIn(c->media);
    bool videoOnNow = videoEnabled(c->media);
    std::string id = c->id;
    _engine.after(_engine.scenario().answerDelayMs,
                  [this, id, audioWas, audioNow, videoWas, videoNow, videoOnBefore, videoOnNow] {
                      CallRecord* call = live(id);
                      if (!call)
                          return;
                      _engine.emit(ListenerKind::Call, "mediaNegotiationStatus",
                                   {id, std::string("NEGOTIATED"), call->media});
                      if (audioWas != audioNow)
                          _engine.emit(ListenerKind::Call, "audioMuted", {id, audioNow});
                      if (videoWas != videoNow)
                          _engine.emit(ListenerKind::Call, "videoMuted", {id, videoNow});
                      // Before the answer no media runs yet; startMedia reads the new list once
                      // the call is taken.
                      if (call->state != "CURRENT" && call->state != "HOLD")
                          return;
                      if (videoOnNow && !videoOnBefore) {
                          startMedia(*call);
                      } else if (!videoOnNow && videoOnBefore) {
                          if (call->videoReceiving) {
                              call->videoReceiving = false;
                              if (call->confId.empty())
                                  _engine.video().stopDecoding(id);
                          }
                      }
                      // Covers mute and unmute while video stays enabled: MUTED going from false
                      // to true leaves decoding alone and stops capture. If startMedia above has
                      // begun capture, capturing is set and it isn't started twice.
                      bool sending = videoOnNow && !videoNow;
                      if (sending && !call->capturing) {
                          call->capturing = true;
                          _engine.video().captureStarted();
                      } else if (!sending && call->capturing) {
                          call->capturing = false;
                          _engine.video().captureStopped();
                      }
                  });
    return true;
}

// Controls only capture; the media list and its MUTED stay as they are. Repeating a request
// changes nothing and still gives true.
bool CallModel::attachLocalVideo(const std::string& callId, bool attach) {
    CallRecord* c = live(callId);
    if (!c)
        return false;
    if (attach && !c->capturing) {
        c->capturing = true;
        _engine.video().captureStarted();
    } else if (!attach && c->capturing) {
        c->capturing = false;
        _engine.video().captureStopped();
    }
    return true;
}

bool CallModel::switchInput(const std::string& callId, const std::string& resource) {
    CallRecord* c = live(callId);
    if (!c)
        return false;
    for (auto& entry : c->media) {
        if (isVideo(entry))
            entry["SOURCE"] = resource;
    }
    c->desktopSharing = resource.rfind("display://", 0) == 0 ? "local" : "none";
    return true;
}

bool CallModel::controlRtpReceiver(const std::string& callId, const std::string& label, bool play) {
    CallRecord* c = live(callId);
    if (!c)
        return false;
    if (label.rfind("audio", 0) == 0)
        c->audioPlaying = play;
    return true;
}

bool CallModel::transfer(const std::string& callId, const std::string& target) {
    CallRecord* c = live(callId);
    if (!c || target.empty() || (c->state != "CURRENT" && c->state != "HOLD"))
        return false;
    c->transferring = true;
    std::string id = c->id;
    _engine.after(_engine.scenario().answerDelayMs, [this, id] {
        CallRecord* call = live(id);
        if (!call)
            return;
        // Announced before the call ends, so listeners can tell the HANGUP that follows from an
        // ordinary one.
        _engine.emit(ListenerKind::Call, "transferSucceeded", {});
        end(*call, "HANGUP", 0);
    });
    return true;
}

std::string CallModel::playDtmf(const std::string& keys) {
    // the engine sends the tones on the first talking call
    for (const auto& id : _order) {
        const CallRecord& call = _calls.at(id);
        // A call on hold is passed over once its state says HOLD; with no talking call the id is
        // empty.
        if (!call.ended && call.state == "CURRENT")
            return id;
    }
    (void)keys;
    return {};
}

StringMap CallModel::details(const std::string& accountId, const std::string& callId) const {
    const CallRecord* c = find(callId);
    if (!c || c->accountId != accountId)
        return {};
    std::string videoSource;
    for (const auto& entry : c->media) {
        if (isVideo(entry) && flag(entry, "ENABLED"))
            videoSource = entry.count("SOURCE") ? entry.at("SOURCE") : "";
    }
    // sip:1002@host becomes 1002, and plain 1002 stays. If nothing is left, as with sip:@host, the
    // whole URI is shown.
    std::string peerNumber = c->peerUri;
    if (peerNumber.rfind("sip:", 0) == 0)
        peerNumber = peerNumber.substr(4);
    if (auto at = peerNumber.find('@'); at != std::string::npos)
        peerNumber = peerNumber.substr(0, at);
    bool video = videoEnabled(c->media);
    return {{"CALL_ID", c->id},
            {"CALL_STATE", c->state},
            {"CALL_TYPE", c->outgoing ? "1" : "0"},
            {"PEER_NUMBER", peerNumber.empty() ? c->peerUri : peerNumber},
            {"ACCOUNTID", c->accountId},
            {"VIDEO_SOURCE", videoSource},
            {"VIDEO_MUTED", text(videoMutedIn(c->media))},
            {"IS_A_C_D", "false"},
            {"AUDIO_MUTED", text(c->audioMuted)},
            {"AUDIO_PLAYING", text(c->audioPlaying)},
            {"AUDIO_ONLY", text(!video)},
            {"TRANSFERRING", text(c->transferring)},
            {"AUDIO_CODEC", "opus"},
            {"CONF_ID", c->confId},
            {"IS_VIDEO_RECEIVING", text(c->videoReceiving)},
            {"DESKTOP_SHARING", c->desktopSharing},
            {"IS_RECORDING", text(c->recording)}};
}

StringList CallModel::list(const std::string& accountId) const {
    StringList ids;
    for (const auto& id : _order) {
        const CallRecord& call = _calls.at(id);
        if (!call.ended && call.accountId == accountId)
            ids.push_back(id);
    }
    return ids;
}

std::optional<MapList> CallModel::media(const std::string& callId) const {
    const CallRecord* c = find(callId);
    if (!c)
        return std::nullopt;
    return c->media;
}

std::string CallModel::incoming(const std::string& accountId, const std::string& from, bool video,
                                int64_t hangUpAfterMs) {
    if (!_engine.accounts().has(accountId) || from.empty())
        return {};
    CallRecord call;
    call.id = std::to_string(4100 + ++_next);
    call.accountId = accountId;
    call.peerUri = from;
    call.outgoing = false;
    call.startedAtMs = wallClockMs();
    call.script = _engine.scenario().farEndFor(from);
    // Incoming calls take their hang-up from the argument, not from the script; without this line,
    // accept could start a scripted one after the answer.
    call.script.hangUpAfterMs = -1;
    call.media.push_back({{"MEDIA_TYPE", "MEDIA_TYPE_AUDIO"},
                          {"ENABLED", "true"},
                          {"MUTED", "false"},
                          {"SOURCE", ""},
                          {"LABEL", "audio_0"}});
    if (video)
        call.media.push_back({{"MEDIA_TYPE", "MEDIA_TYPE_VIDEO"},
                              {"ENABLED", "true"},
                              {"MUTED", "false"},
                              {"SOURCE", "camera://" + _engine.video().defaultDevice()},
                              {"LABEL", "video_0"}});
    // Set before the first event, so a listener that asks for details then finds INCOMING.
    call.state = "INCOMING";
    std::string id = call.id;
    _order.push_back(id);
    CallRecord& stored = _calls[id] = std::move(call);
    _engine.emit(ListenerKind::Call, "incomingCall", {accountId, id, from});
    _engine.emit(ListenerKind::Call, "incomingCallWithMedia", {accountId, id, from, stored.media});
    setState(stored, "INCOMING", 0);
    // The caller gives up after this time unless accept withdraws the timer; a negative value
    // starts no timer.
    if (hangUpAfterMs >= 0)
        timer(stored, hangUpAfterMs, &CallModel::remoteHangUp);
    return id;
}

// Ends calls at once, unlike hangUp, and with fixed codes where the scripted steps consult the
// script. It refuses to answer an incoming call, which is accept's part, or one already talking,
// and refuses busy once the call is talking. A far-end hold is only announced; held and state
// don't change.
bool CallModel::farEnd(const std::string& callId, const std::string& action) {
    CallRecord* c = live(callId);
    if (!c)
        return false;
    if (action == "hangUp") {
        end(*c, "HANGUP", 0);
    } else if (action == "hold" || action == "unhold") {
        _engine.emit(ListenerKind::Call, "peerHold", {c->id, action == "hold"});
    } else if (action == "answer") {
        if (!c->outgoing || c->state == "CURRENT")
            return false;
        answer(c->id);
    } else if (action == "busy") {
        if (c->state == "CURRENT")
            return false;
        end(*c, "PEER_BUSY", 486);
    } else if (action == "reject") {
        end(*c, "HANGUP", 603);
    } else if (action == "fail") {
        end(*c, "FAILURE", 500);
    } else {
        return false;
    }
    return true;
}

} // namespace platform::parlo
