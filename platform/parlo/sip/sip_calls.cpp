// Call roads beyond placing, answering, holding and ending: blind transfer, recording into the records
// folder, the microphone's mute, the call's RTP counts, and the silence calls send without a sound card.
#include "platform/parlo/call_recorder.h"
#include "platform/parlo/sip/sip_engine.h"

#include <filesystem>
#include <system_error>

namespace platform::parlo::sip {

namespace {

const char* flag(bool b) {
    return b ? "true" : "false";
}

std::string text(const char* s) {
    return s ? s : "";
}

} // namespace

std::optional<json> SipEngine::callRoadOp(const std::string& op, const json& a) {
    auto str = [&](const char* key) { return a.value(key, std::string()); };
    if (op == "CallController.transfer")
        return transfer(str("callId"), str("target"));
    // these two also take a conference's id: what is not a call is left to the conference road
    if (op == "CallController.toggleRecording" && callById(str("id")))
        return toggleRecording(str("id"));
    return std::nullopt;
}

// The folder the application shows for records: the engine's home folder + "/Music/vpbx-records".
std::string SipEngine::recordsFolder() const {
    return _settings.homePath + "/Music/vpbx-records";
}

void SipEngine::callRoadState(Call& c, LinphoneCallState state) {
    switch (state) {
    case LinphoneCallIncomingReceived:
    case LinphoneCallOutgoingInit: {
        // The stack records only into a file named before the call starts: each call gets its path now
        // (the stack makes the file only when the recording starts).
        const LinphoneAddress* remote = linphone_call_get_remote_address(c.call);
        char* uri = remote ? linphone_address_as_string_uri_only(remote) : nullptr;
        c.recordPath = CallRecorder::pathFor(recordsFolder(), c.id, text(uri));
        bctbx_free(uri);
        LinphoneCallParams* params = linphone_call_params_copy(linphone_call_get_params(c.call));
        linphone_call_params_set_record_file(params, c.recordPath.c_str());
        linphone_call_set_params(c.call, params);
        linphone_call_params_unref(params);
        break;
    }
    case LinphoneCallEnd:
    case LinphoneCallError:
        if (c.transferring) {
            c.transferring = false;
            _host.emit("call", "transferFailed", json::array());
        }
        if (c.recording) {
            c.recording = false;
            linphone_call_stop_recording(c.call);
            _host.emit("call", "recordingStateChanged", {c.id, 0});
        }
        break;
    default:
        break;
    }
}

void SipEngine::addCallRoadDetails(const Call& c, json& details) const {
    details["GROUP_ID_A_C_D"] = "-1";
    details["TRANSFERRING"] = flag(c.transferring);
    details["IS_RECORDING"] = flag(c.recording);
    // the stack's RTP counts of the audio stream, for the logs and the tests
    uint64_t sent = 0;
    uint64_t received = 0;
    if (LinphoneCallStats* stats = linphone_call_get_audio_stats(c.call)) {
        if (const rtp_stats_t* rtp = linphone_call_stats_get_rtp_stats(stats)) {
            sent = rtp->packet_sent;
            received = rtp->packet_recv;
        }
        linphone_call_stats_unref(stats);
    }
    details["AUDIO_PACKETS_SENT"] = std::to_string(sent);
    details["AUDIO_PACKETS_RECEIVED"] = std::to_string(received);
}

json SipEngine::transfer(const std::string& callId, const std::string& target) {
    Call* c = callById(callId);
    if (!c || c->ended || c->transferring || target.empty())
        return false;
    LinphoneCallState state = linphone_call_get_state(c->call);
    if (state != LinphoneCallStreamsRunning && state != LinphoneCallPaused)
        return false;
    LinphoneAddress* to = linphone_core_interpret_url(_core, target.c_str());
    if (!to) {
        _host.log("not a SIP address to transfer to: " + target);
        return false;
    }
    bool ok = linphone_call_transfer_to(c->call, to) == 0;
    linphone_address_unref(to);
    if (ok)
        c->transferring = true;
    return ok;
}

// The far end's progress with the call it placed for our REFER (from its NOTIFYs).
void SipEngine::onTransferState(LinphoneCore* core, LinphoneCall* call, LinphoneCallState state) {
    SipEngine* self = of(core);
    Call* c = self ? self->callOf(call) : nullptr;
    if (!c || !c->transferring)
        return;
    switch (state) {
    case LinphoneCallConnected:
    case LinphoneCallStreamsRunning:
        c->transferring = false;
        self->_host.emit("call", "transferSucceeded", json::array());
        // a blind transfer ends our part in the call
        if (!c->ended)
            linphone_call_terminate(c->call);
        break;
    case LinphoneCallError:
    case LinphoneCallEnd:
        c->transferring = false;
        self->_host.emit("call", "transferFailed", json::array());
        break;
    default:
        break;
    }
}

json SipEngine::toggleRecording(const std::string& callId) {
    Call* c = callById(callId);
    if (!c || c->ended || c->recordPath.empty())
        return false;
    if (!c->recording) {
        std::error_code ec;
        std::filesystem::create_directories(recordsFolder(), ec);
        if (ec) {
            _host.log("the records folder cannot be made: " + ec.message());
            return false;
        }
        linphone_call_start_recording(c->call);
        const LinphoneCallParams* params = linphone_call_get_params(c->call);
        if (!params || !linphone_call_params_is_recording(params)) {
            _host.log("the stack does not record call " + c->id);
            return false;
        }
        c->recording = true;
        _host.emit("call", "recordingStateChanged", {c->id, 1});
        _host.emit("call", "recordPlaybackFilepath", {c->id, c->recordPath});
    } else {
        linphone_call_stop_recording(c->call);
        c->recording = false;
        _host.emit("call", "recordingStateChanged", {c->id, 0});
    }
    return true;
}

} // namespace platform::parlo::sip
