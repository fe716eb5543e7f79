// Audio conferences mixed here by the stack: calls merged into a local conference, whose participants and
// end become the application's conference events.
#include "platform/parlo/sip/sip_conference_video.h"
#include "platform/parlo/sip/sip_engine.h"

#include <algorithm>

namespace platform::parlo::sip {

namespace {

// Not a call id: those are plain numbers.
constexpr const char* conferencePrefix = "conf-";

const char* flag(bool b) {
    return b ? "true" : "false";
}

std::string text(const char* s) {
    return s ? s : "";
}

// Only a call in one of these states can be merged; a held call counts, a ringing or ended one
// does not.
bool talking(const std::string& state) {
    return state == "CURRENT" || state == "HOLD" || state == "UNHOLD";
}

// A display part, then the address: the peer's user part when it gave no name.
std::string participantUri(const LinphoneAddress* address) {
    if (!address)
        return {};
    // The address string is allocated for the caller and has to be freed; the display name and
    // user part below stay owned by the address.
    char* raw = linphone_address_as_string_uri_only(address);
    std::string uri = text(raw);
    bctbx_free(raw);
    std::string name = text(linphone_address_get_display_name(address));
    if (name.empty())
        name = text(linphone_address_get_username(address));
    // A peer without a display name gives "101 <sip:101@pbx>", one called Ann gives "Ann
    // <sip:101@pbx>", and an address with neither name nor user part gives the bare URI.
    return name.empty() ? uri : name + " <" + uri + ">";
}

// An audio conference has no mixed video: its tiles are empty and every video muted.
json participant(const std::string& uri, const std::string& sinkId, const std::string& callId, bool active,
                 bool moderator, bool localMuted, const Tile& tile = {}, bool videoMuted = true) {
    // Numbers and flags go out as strings, so a width of 640 is "640" and a flag is "true" or
    // "false".
    return {{"x", std::to_string(tile.x)},
            {"y", std::to_string(tile.y)},
            {"w", std::to_string(tile.w)},
            {"h", std::to_string(tile.h)},
            {"videoMuted", flag(videoMuted)},
            {"recording", "false"},
            {"active", flag(active)},
            {"isModerator", flag(moderator)},
            {"handRaised", "false"},
            {"audioModeratorMuted", "false"},
            {"uri", uri},
            {"sinkId", sinkId},
            {"device", ""},
            {"callId", callId},
            {"voiceActivity", "false"},
            {"audioLocalMuted", flag(localMuted)}};
}

} // namespace

// nullopt means the operation is not one for a conference and another handler may take it; false
// means it was taken here and refused. The video operations are asked first, so an answer from
// them ends the search.
std::optional<json> SipEngine::conferenceOp(const std::string& op, const json& a) {
    auto str = [&](const char* key) { return a.value(key, std::string()); };
    if (auto answer = conferenceVideoOp(op, a))
        return answer;
    if (op == "CallController.joinParticipant")
        return joinCalls(str("accountId"), str("callId"), str("callId2"), !a.value("audioOnly", true));
    if (op == "CallController.addParticipant")
        return addCall(str("callId"), str("confId"));
    if (op == "CallController.getConferenceList") {
        json ids = json::array();
        // The order list, not the map, is walked, so ids come out in the order the conferences
        // were made. at() relies on each listed id having a record.
        for (const auto& id : _conferenceOrder) {
            if (_conferences.at(id).accountId == str("accountId"))
                ids.push_back(id);
        }
        return ids;
    }
    if (op == "CallController.getConferenceDetails") {
        Conference* c = conferenceById(str("confId"));
        if (!c || c->accountId != str("accountId"))
            return json::object();
        // A listed id may belong to a call that has since ended or left, so each is checked
        // against the stack: three listed calls with one ended give "2". Our own side is not
        // counted.
        std::size_t members = 0;
        for (const auto& callId : c->calls) {
            if (Call* call = callById(callId); call && !call->ended && conferenceIdOf(*call) == c->id)
                ++members;
        }
        return json{{"ID", c->id},
                    {"STATE", c->held ? "HOLD" : "ACTIVE_ATTACHED"},
                    {"LAYOUT", std::to_string(c->layout)},
                    {"AUDIO_MUTED", flag(c->muted)},
                    {"IS_RECORDING", "false"},
                    {"PARTICIPANTS", std::to_string(members)}};
    }
    // Answered here, for calls outside a conference too, to add CONF_ID, which is empty for those.
    // An unknown call is passed on.
    if (op == "CallController.getCallDetails") {
        Call* call = callById(str("callId"));
        if (!call)
            return std::nullopt;
        json details = callDetails(*call);
        details["CONF_ID"] = conferenceIdOf(*call);
        return details;
    }

    // The operations below take a call or a conference id; a call's stays with the calls.
    Conference* c = conferenceById(a.value("id", a.value("callId", std::string())));
    // "id" is used when the key is present, "callId" otherwise. An id that names no conference,
    // such as a plain call's, is handed back untouched.
    if (!c)
        return std::nullopt;
    if (op == "CallController.hangUp") {
        // every member call ends; the conference goes with its last participants
        bool ended = false;
        // Walks a copy of the list: ending a call can bring the conference's callbacks, which may
        // remove the record c points to. For the same reason c is not used after the loop.
        for (const auto& callId : std::vector<std::string>(c->calls)) {
            Call* call = callById(callId);
            if (call && !call->ended && linphone_call_terminate(call->call) == 0)
                ended = true;
        }
        return ended;
    }
    if (op == "CallController.hold" || op == "CallController.holdConference" ||
        op == "CallController.unhold" || op == "CallController.unholdConference") {
        bool hold = op == "CallController.hold" || op == "CallController.holdConference";
        // Asking for the state it already has is refused, and no event goes out.
        if (c->held == hold)
            return false;
        // the far ends keep hearing each other; only we leave the mix
        if (hold)
            linphone_conference_leave(c->conference);
        else
            linphone_conference_enter(c->conference);
        // Whether we are in the mix decides, not the call just made: still in after a hold, or
        // still out after an unhold, is a failure and leaves held unchanged.
        if (static_cast<bool>(linphone_conference_is_in(c->conference)) == hold)
            return false;
        c->held = hold;
        _host.emit("call", "conferenceChanged", {c->accountId, c->id, hold ? "HOLD" : "ACTIVE_ATTACHED"});
        publishParticipantsSoon(c->id);
        return true;
    }
    if (op == "CallController.currentMediaList")
        return conferenceMedia(*c);
    if (op == "CallController.requestMediaChange") {
        // Without an audio entry the mute stays as it was, while the camera has to be asked for
        // anew. A list holding just an audio entry with MUTED "true" thus mutes us and turns the
        // camera off.
        bool muted = c->muted;
        bool cameraOn = false; // a list without video turns our camera off
        for (const auto& entry : a.value("media", json::array())) {
            if (!entry.is_object())
                continue;
            const std::string type = entry.value("MEDIA_TYPE", std::string());
            // The flags are compared as strings; an audio entry without MUTED reads as not muted.
            if (type == "MEDIA_TYPE_AUDIO")
                muted = entry.value("MUTED", std::string()) == "true";
            else if (type == "MEDIA_TYPE_VIDEO")
                cameraOn = entry.value("ENABLED", std::string("true")) == "true" &&
                           entry.value("MUTED", std::string()) != "true";
        }
        linphone_core_enable_mic(_core, muted ? FALSE : TRUE);
        // Compared before the new value is stored, so audioMuted goes out only on a real change,
        // while the negotiation status answers every request.
        bool changed = muted != c->muted;
        c->muted = muted;
        // an audio conference stays one: what was asked beyond its audio is not negotiated
        if (c->video && cameraOn != c->cameraOn) {
            c->cameraOn = cameraOn;
            arrangeConferenceVideo(*c);
        }
        _host.emit("call", "mediaNegotiationStatus", {c->id, "NEGOTIATED", conferenceMedia(*c)});
        if (changed)
            _host.emit("call", "audioMuted", {c->id, muted});
        publishParticipantsSoon(c->id);
        return true;
    }
    return std::nullopt;
}

// Two calls outside any conference get a new one. If just one of them is already in a conference,
// the other is added to it and the video argument has no effect; if both are, the join is refused.
json SipEngine::joinCalls(const std::string& accountId, const std::string& callId, const std::string& callId2,
                          bool video) {
    Call* first = callById(callId);
    Call* second = callById(callId2);
    if (!first || !second || callId == callId2 || first->ended || second->ended || !talking(first->state) ||
        !talking(second->state))
        return false;
    std::string firstConf = conferenceIdOf(*first);
    std::string secondConf = conferenceIdOf(*second);
    // the stack's conference mixes the sound; its video is ours (sip_conference_video.cpp)
    if (!firstConf.empty() && !secondConf.empty())
        return false;
    if (!firstConf.empty())
        return addCall(callId2, firstConf);
    if (!secondConf.empty())
        return addCall(callId, secondConf);

    LinphoneConferenceParams* params = linphone_core_create_conference_params(_core);
    linphone_conference_params_enable_audio(params, TRUE);
    linphone_conference_params_enable_video(params, FALSE);
    linphone_conference_params_enable_chat(params, FALSE);
    linphone_conference_params_enable_local_participant(params, TRUE);
    linphone_conference_params_enable_one_participant_conference(params, FALSE);
    LinphoneConference* made = linphone_core_create_conference_with_params(_core, params);
    linphone_conference_params_unref(params);
    if (!made) {
        _host.log("the stack makes no conference");
        return false;
    }
    std::string id = conferencePrefix + std::to_string(++_nextConference);
    Conference& conference = _conferences[id];
    conference.id = id;
    // Without an account in the request the conference belongs to the first call's account, which
    // getConferenceList and getConferenceDetails then match on.
    conference.accountId = accountId.empty() ? first->accountId : accountId;
    conference.video = video;
    // our camera stays as it was in the calls: on when either sent it
    conference.cameraOn = video && (videoOf(*first).second || videoOf(*second).second);
    conference.conference = made; // the create call's reference, released in removeConference
    conference.cbs = linphone_factory_create_conference_cbs(linphone_factory_get());
    linphone_conference_cbs_set_state_changed(conference.cbs, &SipEngine::onConferenceState);
    linphone_conference_cbs_set_participant_added(conference.cbs, &SipEngine::onConferenceParticipant);
    linphone_conference_cbs_set_participant_removed(conference.cbs, &SipEngine::onConferenceParticipant);
    linphone_conference_add_callbacks(made, conference.cbs);
    // Each id here must have its record in _conferences and the reverse: getConferenceList looks
    // ids up with at(), and dropConferences loops until this list is empty, relying on
    // removeConference to take the id off.
    _conferenceOrder.push_back(id);

    // a running call first: the mix is then set up on its streams, and the held one joins it
    Call* lead = first;
    Call* other = second;
    if (linphone_call_get_state(first->call) != LinphoneCallStreamsRunning &&
        linphone_call_get_state(second->call) == LinphoneCallStreamsRunning)
        std::swap(lead, other);
    // The second call is tried only if the first joined; one failure is enough to undo the whole
    // merge.
    bool merged = addMember(conference, *lead) && addMember(conference, *other);
    // addMember listed the calls in merging order; this restores the order of the request, which
    // participants() follows.
    conference.calls = {first->id, second->id};
    if (!merged) {
        _host.log("calls " + callId + " and " + callId2 + " could not be merged");
        // Terminating may already remove the record through onConferenceState; removeConference
        // then finds nothing and returns. The conference reference must not be used from here on.
        // As announced is still false, the application hears nothing of the attempt.
        linphone_conference_terminate(made);
        removeConference(id, true);
        return false;
    }
    linphone_conference_enter(made);
    // Set only once both calls are in. Until then a participant list is not sent, and a removal
    // sends no conferenceRemoved for a conference the application never heard of.
    conference.announced = true;
    _host.emit("call", "conferenceCreated", {conference.accountId, id});
    _host.emit("call", "conferenceChanged", {conference.accountId, id, "ACTIVE_ATTACHED"});
    publishParticipantsSoon(id);
    return true;
}

json SipEngine::addCall(const std::string& callId, const std::string& confId) {
    Conference* conference = conferenceById(confId);
    Call* call = callById(callId);
    // A call already in a conference is refused, even when it is this one, so a call is never
    // moved from one mix to another here.
    if (!conference || !call || call->ended || !talking(call->state) || !conferenceIdOf(*call).empty())
        return false;
    if (!addMember(*conference, *call))
        return false;
    publishParticipantsSoon(confId);
    return true;
}

bool SipEngine::addMember(Conference& conference, Call& call) {
    // the stack's answer is no status to trust here (a success reads 1): whether the call joined tells
    linphone_conference_add_participant(conference.conference, call.call);
    if (linphone_call_get_conference(call.call) != conference.conference)
        return false;
    // The list keeps each id once, also when a call that left joins again.
    if (std::find(conference.calls.begin(), conference.calls.end(), call.id) == conference.calls.end())
        conference.calls.push_back(call.id);
    return true;
}

SipEngine::Conference* SipEngine::conferenceById(const std::string& id) {
    auto it = _conferences.find(id);
    return it == _conferences.end() ? nullptr : &it->second;
}

SipEngine::Conference* SipEngine::conferenceOf(const LinphoneConference* conference) {
    for (auto& [id, c] : _conferences) {
        if (c.conference == conference)
            return &c;
    }
    return nullptr;
}

// Both sides must agree: the stack has the call in the conference and our record lists it. A call
// between joining and being listed in addMember therefore still reads as outside, and an ended
// call is not looked up in the stack at all.
std::string SipEngine::conferenceIdOf(const Call& call) const {
    if (call.ended)
        return {};
    const LinphoneConference* in = linphone_call_get_conference(call.call);
    if (!in)
        return {};
    for (const auto& [id, c] : _conferences) {
        if (c.conference == in && std::find(c.calls.begin(), c.calls.end(), call.id) != c.calls.end())
            return id;
    }
    return {};
}

json SipEngine::participants(const Conference& conference) const {
    json out = json::array();
    std::vector<Tile> tiles = conference.video ? conferenceTiles(conference) : std::vector<Tile>();
    // A key without a tile gets a default one, as every key does in an audio conference, where the
    // list is empty.
    auto tileOf = [&](const std::string& key) {
        auto it = std::find_if(tiles.begin(), tiles.end(), [&](const Tile& t) { return t.key == key; });
        return it == tiles.end() ? Tile{} : *it;
    };
    // We come first, as the active moderator, while we are in the mix. After a hold we are left
    // out, and the first far end listed is marked active instead.
    bool hostIn = linphone_conference_is_in(conference.conference);
    // our tile has a picture while our own capture runs
    if (hostIn)
        out.push_back(participant("", "host_video_0", "", true, true, conference.muted, tileOf("host_video_0"),
                                  !conference.video || !conference.capture));
    for (const auto& callId : conference.calls) {
        auto it = _calls.find(callId);
        // Skips ids whose call is gone or is no longer in this conference.
        if (it == _calls.end() || conferenceIdOf(it->second) != conference.id)
            continue;
        // The sink id doubles as the tile's key: call 12 is looked up as "12_video_0".
        out.push_back(participant(participantUri(linphone_call_get_remote_address(it->second.call)),
                                  callId + "_video_0", callId, !hostIn && out.empty(), false, false,
                                  tileOf(callId + "_video_0"), !conference.video || !videoOf(it->second).first));
    }
    return out;
}

json SipEngine::conferenceMedia(const Conference& conference) const {
    json media = json::array({{{"MEDIA_TYPE", "MEDIA_TYPE_AUDIO"},
                               {"ENABLED", "true"},
                               {"MUTED", flag(conference.muted)},
                               {"SOURCE", ""},
                               {"LABEL", "audio_0"}}});
    // our video only while it is on: the list without it is the camera off
    if (conference.video && conference.cameraOn) {
        std::string device = ownDevice(conference);
        media.push_back({{"MEDIA_TYPE", "MEDIA_TYPE_VIDEO"},
                         {"ENABLED", "true"},
                         {"MUTED", "false"},
                         {"SOURCE", conference.screen.empty() ? "camera://" + device : conference.screen},
                         {"LABEL", "video_0"}});
    }
    return media;
}

// The stack reports a merge or a departure one participant at a time: the list goes out once they settled.
void SipEngine::publishParticipantsSoon(const std::string& confId) {
    Conference* conference = conferenceById(confId);
    if (!conference || conference->infosPending)
        return;
    // One queued task serves a whole burst: three participant callbacks before it runs give a
    // single list, built from the state at that later time.
    conference->infosPending = true;
    {
        std::lock_guard lock(_mutex);
        // The id is captured rather than the pointer, because the conference can be removed before
        // the task runs.
        _tasks.push_back([this, confId] {
            Conference* c = conferenceById(confId);
            if (!c)
                return;
            // Cleared before the work, so a change arriving while the video is arranged or the
            // list is sent queues a new task.
            c->infosPending = false;
            arrangeConferenceVideo(*c);
            if (c->announced)
                _host.emit("call", "onConferenceInfosUpdated", {confId, participants(*c)});
        });
    }
    _loop.wake();
}

void SipEngine::removeConference(const std::string& id, bool later) {
    const std::string confId = id; // callers pass the record's own id, which goes with it
    auto it = _conferences.find(confId);
    if (it == _conferences.end())
        return;
    // The record leaves the map before anything else happens, so a callback that arrives during
    // the clean-up finds no conference and cannot remove it a second time.
    Conference conference = std::move(it->second);
    _conferences.erase(it);
    endConferenceVideo(conference);
    _conferenceOrder.erase(std::remove(_conferenceOrder.begin(), _conferenceOrder.end(), confId),
                           _conferenceOrder.end());
    if (conference.announced)
        _host.emit("call", "conferenceRemoved", {conference.accountId, confId});
    LinphoneConference* object = conference.conference;
    LinphoneConferenceCbs* cbs = conference.cbs;
    // Holds the bare pointers, since the record is gone by the time it may run. The callbacks are
    // detached first, and the last line gives back the reference taken when the conference was
    // made.
    auto release = [object, cbs] {
        linphone_conference_remove_callbacks(object, cbs);
        linphone_conference_cbs_unref(cbs);
        linphone_conference_unref(object);
    };
    if (!later) {
        release();
        return;
    }
    // mostly called from the conference's own callback: the stack may still be notifying through it
    _conferenceReleases.push_back(release);
    {
        std::lock_guard lock(_mutex);
        // Several removals queue several tasks; the first releases all that is waiting and the
        // others find an empty list.
        _tasks.push_back([this] { releaseConferences(); });
    }
    _loop.wake();
}

void SipEngine::releaseConferences() {
    // Taken out before the loop: a release that leads to another removal then adds to a fresh
    // list, not to the one being walked.
    auto releases = std::move(_conferenceReleases);
    _conferenceReleases.clear();
    for (auto& release : releases)
        release();
}

void SipEngine::dropConferences() {
    // Releases at once instead of through the loop, then runs the releases that earlier removals
    // had put off and whose tasks have not run yet.
    while (!_conferenceOrder.empty())
        removeConference(_conferenceOrder.front(), false);
    releaseConferences();
}

void SipEngine::onConferenceState(LinphoneConference* conference, LinphoneConferenceState state) {
    SipEngine* self = of(linphone_conference_get_core(conference));
    Conference* c = self ? self->conferenceOf(conference) : nullptr;
    if (!c)
        return;
    self->markActive();
    // The stack can pass through several of these states for one conference. The first removes the
    // record, later ones stop at the lookup above, and conferenceRemoved goes out once.
    if (state == LinphoneConferenceStateTerminationPending || state == LinphoneConferenceStateTerminated ||
        state == LinphoneConferenceStateDeleted || state == LinphoneConferenceStateCreationFailed)
        self->removeConference(c->id, true);
}

void SipEngine::onConferenceParticipant(LinphoneConference* conference, const LinphoneParticipant*) {
    SipEngine* self = of(linphone_conference_get_core(conference));
    Conference* c = self ? self->conferenceOf(conference) : nullptr;
    // Serves both joining and leaving; who it was does not matter, as the whole list is built
    // anew.
    if (c)
        self->publishParticipantsSoon(c->id);
}

} // namespace platform::parlo::sip
