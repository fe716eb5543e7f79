#include "parlokit/models/conference_participant.h"

#include "parlokit/models/native_map_reader.h"

namespace parlokit {

namespace {

QString participantFlagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

ConferenceParticipant ConferenceParticipant::fromJson(const StringMap& map) {
    const NativeMapReader in(map, "ConferenceParticipant");
    ConferenceParticipant p;
    p.x = in.integer("x");
    p.y = in.integer("y");
    p.w = in.integer("w");
    p.h = in.integer("h");
    p.videoMuted = in.flag("videoMuted", false);
    p.recording = in.flag("recording", false);
    p.active = in.flag("active", false);
    p.isModerator = in.flag("isModerator", false);
    p.handRaised = in.flag("handRaised", false);
    p.audioModeratorMuted = in.flag("audioModeratorMuted", false);
    p.uri = in.text("uri");
    p.sinkId = in.optionalText("sinkId");
    p.device = in.optionalText("device");
    p.callId = in.optionalText("callId");
    p.voiceActivity = in.flag("voiceActivity", false);
    p.audioLocalMuted = in.flag("audioLocalMuted", false);
    return p;
}

StringMap ConferenceParticipant::toJson() const {
    StringMap out;
    out[QStringLiteral("x")] = QString::number(x);
    out[QStringLiteral("y")] = QString::number(y);
    out[QStringLiteral("w")] = QString::number(w);
    out[QStringLiteral("h")] = QString::number(h);
    out[QStringLiteral("videoMuted")] = participantFlagText(videoMuted);
    out[QStringLiteral("recording")] = participantFlagText(recording);
    out[QStringLiteral("active")] = participantFlagText(active);
    out[QStringLiteral("isModerator")] = participantFlagText(isModerator);
    out[QStringLiteral("handRaised")] = participantFlagText(handRaised);
    out[QStringLiteral("audioModeratorMuted")] = participantFlagText(audioModeratorMuted);
    out[QStringLiteral("uri")] = uri;
    out[QStringLiteral("sinkId")] = sinkId.value_or(QString());
    out[QStringLiteral("device")] = device.value_or(QString());
    out[QStringLiteral("callId")] = callId.value_or(QString());
    out[QStringLiteral("voiceActivity")] = participantFlagText(voiceActivity);
    out[QStringLiteral("audioLocalMuted")] = participantFlagText(audioLocalMuted);
    return out;
}

QString ConferenceParticipant::toString() const {
    QString text = QStringLiteral("ConferenceParticipant(");
    bool first = true;
    for (const auto& [key, value] : toJson()) {
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        text += key + QStringLiteral(": ") + value;
    }
    return text + QLatin1Char(')');
}

} // namespace parlokit
