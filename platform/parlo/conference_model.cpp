/*
 * Turns pairs of live calls into conferences and keeps each record until fewer than two calls are
 * left. join makes a record or hands over to add; both use attach to tie a call to the conference,
 * and callLeft undoes that tie. Requests change the record at once, but the events they raise go
 * through engine.after with the scenario's answer delay, so the callbacks carry the conference id
 * and look the record up again. publish sends the tiles to the video model and the participant
 * list to the listeners, both worked out by participants.
 */
#include "platform/parlo/conference_model.h"

#include "platform/parlo/call_model.h"
#include "platform/parlo/engine.h"
#include "platform/parlo/video_model.h"

#include <algorithm>
#include <cmath>

namespace platform::parlo {

namespace {
const char* text(bool value) {
    return value ? "true" : "false";
}
// join and add refuse a call in any state other than these two.
bool talking(const CallRecord& call) {
    return call.state == "CURRENT" || call.state == "HOLD";
}
} // namespace

ConferenceRecord* ConferenceModel::find(const std::string& confId) {
    auto it = _conferences.find(confId);
    return it == _conferences.end() ? nullptr : &it->second;
}

// The call must be live, because the pointer is used here unchecked; join and add test it
// beforehand. The call's confId and the entry in calls are set together, and callLeft clears both.
void ConferenceModel::attach(ConferenceRecord& conference, const std::string& callId) {
    CallRecord* call = _engine.calls().live(callId);
    call->confId = conference.id;
    conference.calls.push_back(callId);
    // The call's own decoding gives way to the one mixed picture of the conference. videoReceiving
    // is not touched here, so callLeft can still tell whether to start the call's own decoding
    // again.
    if (call->videoReceiving) {
        _engine.video().stopDecoding(callId);
        conference.video = true;
    }
    // A held call is made active as it joins, so that it does not enter the conference on hold.
    if (call->held) {
        call->held = false;
        _engine.calls().setState(*call, "CURRENT", 0);
    }
}

bool ConferenceModel::join(const std::string& accountId, const std::string& callId,
                           const std::string& callId2) {
    CallRecord* first = _engine.calls().live(callId);
    CallRecord* second = _engine.calls().live(callId2);
    if (!first || !second || callId == callId2 || !talking(*first) || !talking(*second))
        return false;
    // Two conferences are not merged: if both calls are members already, even of the same one, the
    // join is refused. If just one is, the other call is added there and accountId plays no part.
    if (!first->confId.empty() && !second->confId.empty())
        return false;
    if (!first->confId.empty())
        return add(callId2, first->confId);
    if (!second->confId.empty())
        return add(callId, second->confId);

    ConferenceRecord conference;
    // _next is raised before it is used, so the first conference gets id 9101 and the second 9102.
    conference.id = std::to_string(9100 + ++_next);
    conference.accountId = accountId.empty() ? first->accountId : accountId;
    conference.media.push_back({{"MEDIA_TYPE", "MEDIA_TYPE_AUDIO"},
                                {"ENABLED", "true"},
                                {"MUTED", "false"},
                                {"SOURCE", ""},
                                {"LABEL", "audio_0"}});
    std::string id = conference.id;
    _order.push_back(id);
    // A std::map does not move its elements, so this reference stays good through both attach
    // calls. The id was copied beforehand because conference is moved from here.
    ConferenceRecord& stored = _conferences[id] = std::move(conference);
    attach(stored, callId);
    attach(stored, callId2);
    // attach sets video when a call receives video, so this test has to come after both calls are
    // attached.
    if (stored.video)
        stored.media.push_back({{"MEDIA_TYPE", "MEDIA_TYPE_VIDEO"},
                                {"ENABLED", "true"},
                                {"MUTED", "true"},
                                {"SOURCE", "camera://" + _engine.video().defaultDevice()},
                                {"LABEL", "video_0"}});
    std::string account = stored.accountId;
    // The calls are tied together already, but listeners hear of it only after the delay. If
    // callLeft has erased the conference by then, nothing is announced, neither its creation nor a
    // change.
    _engine.after(_engine.scenario().answerDelayMs, [this, id, account] {
        ConferenceRecord* c = find(id);
        if (!c)
            return;
        _engine.emit(ListenerKind::Call, "conferenceCreated", {account, id});
        _engine.emit(ListenerKind::Call, "conferenceChanged", {account, id, std::string("ACTIVE_ATTACHED")});
        // The composition is set here, before the mixed decoding below begins.
        publish(id);
        if (c->video)
            _engine.video().startDecoding(id, _engine.scenario().videoWidth, _engine.scenario().videoHeight,
                                          true);
    });
    return true;
}

bool ConferenceModel::add(const std::string& callId, const std::string& confId) {
    ConferenceRecord* conference = find(confId);
    CallRecord* call = _engine.calls().live(callId);
    if (!conference || !call || !call->confId.empty() || !talking(*call))
        return false;
    // Read before attach, which may set video. When an audio conference gains its first video
    // call, hadVideo is false and startVideo becomes true, so the mixed decoding starts; a later
    // video call finds hadVideo true and does not start it again.
    bool hadVideo = conference->video;
    attach(*conference, callId);
    bool startVideo = conference->video && !hadVideo;
    _engine.after(_engine.scenario().answerDelayMs, [this, confId, startVideo] {
        if (!find(confId))
            return;
        publish(confId);
        if (startVideo)
            _engine.video().startDecoding(confId, _engine.scenario().videoWidth,
                                          _engine.scenario().videoHeight, true);
    });
    return true;
}

// Does nothing when the call is in no conference. Unlike the requests, it reports straight away,
// without the answer delay.
void ConferenceModel::callLeft(const std::string& callId) {
    for (auto& [id, conference] : _conferences) {
        auto it = std::find(conference.calls.begin(), conference.calls.end(), callId);
        if (it == conference.calls.end())
            continue;
        conference.calls.erase(it);
        if (CallRecord* call = _engine.calls().find(callId))
            call->confId.clear();
        // id is a reference into the map element that may be erased below, so the text is copied.
        // account and video are copied for the same reason.
        std::string confId = id;
        // Of three members, one leaving makes two and the conference goes on; of two, one remains
        // and the conference is dissolved.
        if (conference.calls.size() >= 2) {
            publish(confId);
            return;
        }
        // one call left: the conference collapses back into that call
        std::string account = conference.accountId;
        bool video = conference.video;
        // The remaining call is freed to join another conference, and its video is decoded under
        // its own id again, with false as the last argument where the conference passes true.
        for (const auto& rest : conference.calls) {
            if (CallRecord* call = _engine.calls().find(rest)) {
                call->confId.clear();
                if (call->videoReceiving)
                    _engine.video().startDecoding(rest, _engine.scenario().videoWidth,
                                                  _engine.scenario().videoHeight, false);
            }
        }
        // This ends the life of conference, id and the loop's iterator, so the function must
        // return without another turn of the loop. Nothing is missed, since add and join keep a
        // call in one conference at a time.
        _conferences.erase(confId);
        _order.erase(std::remove(_order.begin(), _order.end(), confId), _order.end());
        _engine.video().setComposition(confId, {});
        if (video)
            _engine.video().stopDecoding(confId);
        _engine.emit(ListenerKind::Call, "conferenceRemoved", {account, confId});
        return;
    }
}

StringList ConferenceModel::list(const std::string& accountId) const {
    StringList ids;
    for (const auto& id : _order) {
        // at throws for an unknown id, so _order and _conferences must gain and lose ids together,
        // as join and callLeft do. Walking _order gives the ids in order of creation.
        if (_conferences.at(id).accountId == accountId)
            ids.push_back(id);
    }
    return ids;
}

StringMap ConferenceModel::details(const std::string& accountId, const std::string& confId) const {
    auto it = _conferences.find(confId);
    // A conference of another account is answered like an unknown one, with an empty map.
    if (it == _conferences.end() || it->second.accountId != accountId)
        return {};
    const ConferenceRecord& c = it->second;
    return {{"ID", c.id},
            {"STATE", c.held ? "HOLD" : "ACTIVE_ATTACHED"},
            {"LAYOUT", std::to_string(c.layout)},
            {"AUDIO_MUTED", text(c.audioMuted)},
            {"IS_RECORDING", text(c.recording)},
            {"PARTICIPANTS", std::to_string(c.calls.size())}};
}

bool ConferenceModel::hangUp(const std::string& confId) {
    ConferenceRecord* conference = find(confId);
    if (!conference)
        return false;
    // The list and account are copied because ending a call may lead to callLeft, which changes
    // the list and can erase the record while the loop runs.
    StringList calls = conference->calls;
    std::string account = conference->accountId;
    for (const auto& callId : calls)
        _engine.calls().hangUp(account, callId);
    return true;
}

bool ConferenceModel::hold(const std::string& confId, bool hold) {
    ConferenceRecord* conference = find(confId);
    // Asking for the state already set is refused, so no event is raised for it.
    if (!conference || conference->held == hold)
        return false;
    conference->held = hold;
    std::string account = conference->accountId;
    // The wanted state is captured, not read later, so hold followed quickly by resume still
    // reports HOLD and then ACTIVE_ATTACHED.
    _engine.after(_engine.scenario().answerDelayMs, [this, confId, account, hold] {
        if (find(confId))
            _engine.emit(ListenerKind::Call, "conferenceChanged",
                         {account, confId, std::string(hold ? "HOLD" : "ACTIVE_ATTACHED")});
    });
    return true;
}

bool ConferenceModel::toggleRecording(const std::string& confId) {
    ConferenceRecord* conference = find(confId);
    if (!conference)
        return false;
    conference->recording = !conference->recording;
    bool recording = conference->recording;
    // The new state is captured by value, so this event needs no record; only the participant
    // update depends on the conference still being there.
    _engine.after(_engine.scenario().answerDelayMs, [this, confId, recording] {
        _engine.emit(ListenerKind::Call, "recordingStateChanged", {confId, int32_t{recording ? 1 : 0}});
        if (find(confId))
            publish(confId);
    });
    return true;
}

bool ConferenceModel::requestMediaChange(const std::string& confId, MapList media) {
    ConferenceRecord* conference = find(confId);
    if (!conference)
        return false;
    // audioMuted is derived from the media list, so the old value must be read before the list is
    // replaced. The two copies let the callback raise audioMuted only for a real change made by
    // this request.
    bool audioWas = conference->audioMuted;
    conference->media = std::move(media);
    conference->audioMuted = CallModel::audioMutedIn(conference->media);
    bool audioNow = conference->audioMuted;
    _engine.after(_engine.scenario().answerDelayMs, [this, confId, audioWas, audioNow] {
        ConferenceRecord* c = find(confId);
        if (!c)
            return;
        // This sends the list as it stands when the callback runs, so two requests within the
        // delay both report the later list.
        _engine.emit(ListenerKind::Call, "mediaNegotiationStatus",
                     {confId, std::string("NEGOTIATED"), c->media});
        if (audioWas != audioNow)
            _engine.emit(ListenerKind::Call, "audioMuted", {confId, audioNow});
        publish(confId);
    });
    return true;
}

bool ConferenceModel::switchInput(const std::string& confId, const std::string& resource) {
    ConferenceRecord* conference = find(confId);
    if (!conference)
        return false;
    // Each video entry gets the new source; other entries keep theirs. The change is made in place
    // and raises no event.
    for (auto& entry : conference->media) {
        if (entry["MEDIA_TYPE"] == "MEDIA_TYPE_VIDEO")
            entry["SOURCE"] = resource;
    }
    return true;
}

bool ConferenceModel::setLayout(const std::string& confId, uint32_t layout) {
    ConferenceRecord* conference = find(confId);
    // The three layouts that participants can draw are 0, a grid; 1, the active tile below a strip
    // of small ones; and 2, the active tile alone.
    if (!conference || layout > 2)
        return false;
    conference->layout = layout;
    _engine.after(_engine.scenario().answerDelayMs, [this, confId] {
        if (find(confId))
            publish(confId);
    });
    return true;
}

bool ConferenceModel::setActiveStream(const std::string& confId, const std::string& streamId, bool active) {
    ConferenceRecord* conference = find(confId);
    if (!conference)
        return false;
    // Deactivating any stream makes the host's tile the active one again, whatever streamId says.
    conference->activeStream = active ? streamId : "host_video_0";
    _engine.after(_engine.scenario().answerDelayMs, [this, confId] {
        if (find(confId))
            publish(confId);
    });
    return true;
}

std::optional<MapList> ConferenceModel::media(const std::string& confId) const {
    auto it = _conferences.find(confId);
    if (it == _conferences.end())
        return std::nullopt;
    return it->second.media;
}

namespace {

// A participant's address as engines report it: a display part before the address, here
// the peer's user part when the peer gave none.
std::string participantUri(const std::string& peer) {
    // An angle bracket means a display part is there already, so the address is kept as it is.
    if (peer.find('<') != std::string::npos)
        return peer;
    // With sip:alice@example as the peer, the prefix is cut to leave alice@example, the part from
    // the last @ is dropped, and the result is alice <sip:alice@example>. An empty user part
    // leaves the peer unchanged.
    std::string user = peer.rfind("sip:", 0) == 0 ? peer.substr(4) : peer;
    if (auto at = user.rfind('@'); at != std::string::npos)
        user = user.substr(0, at);
    return user.empty() ? peer : user + " <" + peer + ">";
}

} // namespace

std::vector<VideoModel::Tile> ConferenceModel::tiles(const ConferenceRecord& c) const {
    std::vector<VideoModel::Tile> out;
    // The geometry is read back from the participant entries, so the mixed video and the list sent
    // to listeners cannot disagree on where a tile lies.
    for (const auto& p : participants(c)) {
        VideoModel::Tile t;
        t.x = std::stoi(p.at("x"));
        t.y = std::stoi(p.at("y"));
        t.w = std::stoi(p.at("w"));
        t.h = std::stoi(p.at("h"));
        // The size before the push is the tile's index, so the host has pattern 0 and the first
        // call 1.
        t.pattern = static_cast<int32_t>(out.size());
        out.push_back(t);
    }
    return out;
}

MapList ConferenceModel::participants(const ConferenceRecord& c) const {
    struct Tile {
        std::string uri, sinkId, device, callId;
        bool videoMuted, audioMuted, moderator;
    };
    std::vector<Tile> tiles;
    // The host's tile comes first and is there even with no calls, so n below is at least 1 and
    // the grid never divides by zero.
    tiles.push_back({"", "host_video_0", c.video ? "camera://" + _engine.video().defaultDevice() : "", "",
                     CallModel::videoMutedIn(c.media), c.audioMuted, true});
    for (const auto& callId : c.calls) {
        const CallRecord* call = _engine.calls().find(callId);
        if (!call)
            continue;
        tiles.push_back({participantUri(call->peerUri), callId + "_video_0", "", callId,
                         !call->videoReceiving, false, false});
    }
    // Index 0 is the host, which therefore stays active when activeStream matches no tile, for
    // example after the active call has left.
    std::size_t active = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // A stream may be named by its sink id or by its call id. The empty call id of the host is
        // left out so that an empty activeStream does not match it.
        if (tiles[i].sinkId == c.activeStream ||
            (!tiles[i].callId.empty() && tiles[i].callId == c.activeStream))
            active = i;
    }
    // The tiles are in the pixels of the mixed frames the conference's renderer gets.
    const VideoModel::Conf frame = _engine.video().rendererConf(c.id);
    // Until the renderer has a size of its own, the scenario's size stands in.
    const int32_t W = frame.width > 0 ? frame.width : _engine.scenario().videoWidth;
    const int32_t H = frame.height > 0 ? frame.height : _engine.scenario().videoHeight;
    const int32_t n = static_cast<int32_t>(tiles.size());
    MapList out;
    int32_t small = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        bool isActive = static_cast<std::size_t>(i) == active;
        if (c.layout == 0) {
            // Three tiles give ceil(1.73) = 2 columns and (3 + 1) / 2 = 2 rows. In a 1280 by 720
            // frame each is 640 by 360, and the tile with index 2 lies at x 0, y 360.
            auto cols = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
            int32_t rows = (n + cols - 1) / cols;
            w = W / cols;
            h = H / rows;
            x = (i % cols) * w;
            y = (i / cols) * h;
        } else if (c.layout == 1) {
            // At height 720 the strip takes 144 and the active tile the other 576. Subtracting H /
            // 5 makes the two add up to H even when it is not a multiple of 5.
            if (isActive) {
                y = H / 5;
                w = W;
                h = H - H / 5;
            } else {
                // small counts only inactive tiles, so the strip has no gap where the active one
                // would have been.
                x = small++ * (W / 5);
                w = W / 5;
                h = H / 5;
            }
        } else if (isActive) {
            // Inactive tiles keep zero size in this layout but stay in the list, so each
            // participant is still reported.
            w = W;
            h = H;
        }
        const Tile& t = tiles[static_cast<std::size_t>(i)];
        out.push_back({{"x", std::to_string(x)},
                       {"y", std::to_string(y)},
                       {"w", std::to_string(w)},
                       {"h", std::to_string(h)},
                       {"videoMuted", text(t.videoMuted)},
                       {"recording", text(c.recording)},
                       {"active", text(isActive)},
                       {"isModerator", text(t.moderator)},
                       {"handRaised", "false"},
                       {"audioModeratorMuted", "false"},
                       {"uri", t.uri},
                       {"sinkId", t.sinkId},
                       {"device", t.device},
                       {"callId", t.callId},
                       {"voiceActivity", "false"},
                       {"audioLocalMuted", text(t.audioMuted)}});
    }
    return out;
}

void ConferenceModel::publish(const std::string& confId) {
    ConferenceRecord* conference = find(confId);
    if (!conference)
        return;
    // Tiles and participants are computed from the same record, one right after the other, so both
    // receivers get the same state.
    _engine.video().setComposition(confId, tiles(*conference));
    _engine.emit(ListenerKind::Call, "onConferenceInfosUpdated", {confId, participants(*conference)});
}

} // namespace platform::parlo
