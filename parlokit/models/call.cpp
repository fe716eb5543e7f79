/*
 * Converts a call between the engine's string map and the Call record. fromCallId() looks for the
 * account that lists the call, fetches its details and passes them to fromJson(), which reads them
 * key by key; toJson() writes the same keys back. sipStatus, talkSecs and isVideoSending have no
 * key, so a record read from a map holds their defaults and a round trip through toJson() loses
 * them.
 */
#include "parlokit/models/call.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/models/call_not_found_exception.h"
#include "parlokit/models/flag_text.h"
#include "parlokit/models/native_map_reader.h"

namespace parlokit {

namespace {

// Shows an absent value as the word null, which keeps it apart from an empty string in toString().
QString optionalShown(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

} // namespace

Call Call::fromJson(const StringMap& details) {
    const NativeMapReader in(details, "Call");
    Call call;
    call.callId = in.required("CALL_ID");
    // An unlisted state text becomes unknown instead of failing the reading, unlike the call type
    // and the sharing mode below. Without the key the state stays inactive.
    if (const QString* state = in.find("CALL_STATE"))
        call.callState = callStateFromText(*state).value_or(CallState::unknown);
    if (const QString* type = in.find("CALL_TYPE")) {
        const auto parsed = callTypeFromText(*type);
        // The reading must end in fail(), because parsed is dereferenced right after it. "0" and
        // "1" pass; "2" fails.
        if (!parsed)
            in.fail("CALL_TYPE", "is not a call type");
        call.callType = *parsed;
    }
    call.videoSource = in.optionalText("VIDEO_SOURCE");
    call.videoMuted = in.flag("VIDEO_MUTED", false);
    call.isACD = in.flag("IS_A_C_D", false);
    call.groupIdACD = in.integer("GROUP_ID_A_C_D", -1);
    call.audioMuted = in.flag("AUDIO_MUTED", false);
    // The one flag here that defaults to true, matching the field's own default: a map without the
    // key describes a call whose audio plays.
    call.audioPlaying = in.flag("AUDIO_PLAYING", true);
    call.audioOnly = in.flag("AUDIO_ONLY", false);
    call.transferring = in.flag("TRANSFERRING", false);
    call.audioCodec = in.optionalText("AUDIO_CODEC");
    call.peerNumber = in.required("PEER_NUMBER");
    call.accountId = in.required("ACCOUNTID");
    call.confId = in.optionalText("CONF_ID");
    call.isVideoReceiving = in.flag("IS_VIDEO_RECEIVING", false);
    if (const QString* sharing = in.find("DESKTOP_SHARING")) {
        const auto parsed = callDesktopSharingModeFromText(*sharing);
        if (!parsed)
            in.fail("DESKTOP_SHARING", "is not a desktop sharing mode");
        call.desktopSharing = *parsed;
    }
    call.isRecording = in.flag("IS_RECORDING", false);
    return call;
}

StringMap Call::toJson() const {
    StringMap out;
    out[QStringLiteral("CALL_ID")] = callId;
    out[QStringLiteral("CALL_STATE")] = callStateText(callState);
    out[QStringLiteral("CALL_TYPE")] = callTypeText(callType);
    // An absent optional is written as an empty string, so the key is in the map either way.
    out[QStringLiteral("VIDEO_SOURCE")] = videoSource.value_or(QString());
    out[QStringLiteral("VIDEO_MUTED")] = flagText(videoMuted);
    out[QStringLiteral("IS_A_C_D")] = flagText(isACD);
    out[QStringLiteral("GROUP_ID_A_C_D")] = QString::number(groupIdACD);
    out[QStringLiteral("AUDIO_MUTED")] = flagText(audioMuted);
    out[QStringLiteral("AUDIO_PLAYING")] = flagText(audioPlaying);
    out[QStringLiteral("AUDIO_ONLY")] = flagText(audioOnly);
    out[QStringLiteral("TRANSFERRING")] = flagText(transferring);
    out[QStringLiteral("AUDIO_CODEC")] = audioCodec.value_or(QString());
    out[QStringLiteral("PEER_NUMBER")] = peerNumber;
    out[QStringLiteral("ACCOUNTID")] = accountId;
    out[QStringLiteral("CONF_ID")] = confId.value_or(QString());
    out[QStringLiteral("IS_VIDEO_RECEIVING")] = flagText(isVideoReceiving);
    out[QStringLiteral("DESKTOP_SHARING")] = callDesktopSharingModeText(desktopSharing);
    out[QStringLiteral("IS_RECORDING")] = flagText(isRecording);
    return out;
}

Call Call::fromCallId(const QString& callId) {
    for (const QString& accountId : ConfigurationController::getAccountList()) {
        // The first account that lists the id wins; details are fetched for that account alone.
        if (!CallController::getCallList(accountId).contains(callId))
            continue;
        StringMap details = CallController::getCallDetails(accountId, callId);
        // fromJson() requires this key, so the id asked for is put in, replacing whatever the
        // details hold under it.
        details[QStringLiteral("CALL_ID")] = callId;
        return fromJson(details);
    }
    // Also reached when there are no accounts at all.
    throw CallNotFoundException();
}

Call Call::updateState(const QString& stateText) const {
    // Stricter than fromJson(): an unlisted text throws here instead of becoming unknown. The text
    // "UNKNOWN" is itself in the table and is accepted. "HOLD" gives a copy in CallState::hold and
    // leaves this record as it was.
    const auto state = callStateFromText(stateText);
    if (!state)
        throw ArgumentError("not a call state");
    Call copy = *this;
    copy.callState = *state;
    return copy;
}

QString Call::toString() const {
    // The free toString() overloads need the parlokit:: prefix, because inside this member the
    // plain name finds Call::toString() and hides them. Enums show their member names here, not
    // the engine's texts.
    return QStringLiteral("Call(callId: ") + callId + QStringLiteral(", callState: ") +
           parlokit::toString(callState) + QStringLiteral(", sipStatus: ") +
           (sipStatus ? QString::number(*sipStatus) : QStringLiteral("null")) +
           QStringLiteral(", callType: ") + parlokit::toString(callType) + QStringLiteral(", videoSource: ") +
           optionalShown(videoSource) + QStringLiteral(", videoMuted: ") + flagText(videoMuted) +
           QStringLiteral(", isACD: ") + flagText(isACD) + QStringLiteral(", groupIdACD: ") +
           QString::number(groupIdACD) + QStringLiteral(", audioMuted: ") + flagText(audioMuted) +
           QStringLiteral(", audioPlaying: ") + flagText(audioPlaying) + QStringLiteral(", audioOnly: ") +
           flagText(audioOnly) + QStringLiteral(", transferring: ") + flagText(transferring) +
           QStringLiteral(", talkSecs: ") + QString::number(talkSecs) + QStringLiteral(", audioCodec: ") +
           optionalShown(audioCodec) + QStringLiteral(", peerNumber: ") + peerNumber +
           QStringLiteral(", accountId: ") + accountId + QStringLiteral(", confId: ") +
           optionalShown(confId) + QStringLiteral(", isVideoSending: ") + flagText(isVideoSending) +
           QStringLiteral(", isVideoReceiving: ") + flagText(isVideoReceiving) +
           QStringLiteral(", desktopSharing: ") + parlokit::toString(desktopSharing) +
           QStringLiteral(", isRecording: ") + flagText(isRecording) + QStringLiteral(")");
}

} // namespace parlokit
