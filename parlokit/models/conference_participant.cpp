/*
 * Converts one conference participant between the engine's string map and a record. fromJson() and
 * toJson() use the same 16 keys, and toString() prints whatever toJson() writes, so a new field
 * has to be added to both conversions to be read, written and shown.
 */
#include "parlokit/models/conference_participant.h"

#include "parlokit/models/flag_text.h"

#include "parlokit/models/native_map_reader.h"

namespace parlokit {

ConferenceParticipant ConferenceParticipant::fromJson(const StringMap& map) {
    const NativeMapReader in(map, "ConferenceParticipant");
    ConferenceParticipant p;
    // These four are read without a fallback given here, unlike the flags below, which pass false
    // for a missing key.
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
    // These three stay optional in the record, while uri above is a plain string.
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
    out[QStringLiteral("videoMuted")] = flagText(videoMuted);
    out[QStringLiteral("recording")] = flagText(recording);
    out[QStringLiteral("active")] = flagText(active);
    out[QStringLiteral("isModerator")] = flagText(isModerator);
    out[QStringLiteral("handRaised")] = flagText(handRaised);
    out[QStringLiteral("audioModeratorMuted")] = flagText(audioModeratorMuted);
    out[QStringLiteral("uri")] = uri;
    // An absent value and an empty one are both written as an empty string, so the map cannot tell
    // them apart.
    out[QStringLiteral("sinkId")] = sinkId.value_or(QString());
    out[QStringLiteral("device")] = device.value_or(QString());
    out[QStringLiteral("callId")] = callId.value_or(QString());
    out[QStringLiteral("voiceActivity")] = flagText(voiceActivity);
    out[QStringLiteral("audioLocalMuted")] = flagText(audioLocalMuted);
    return out;
}

QString ConferenceParticipant::toString() const {
    QString text = QStringLiteral("ConferenceParticipant(");
    bool first = true;
    // The pairs come in the map's own iteration order, which need not be the order in which
    // toJson() sets them.
    for (const auto& [key, value] : toJson()) {
        // The separator goes before each pair but the first, so none is left before the closing
        // bracket.
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        text += key + QStringLiteral(": ") + value;
    }
    return text + QLatin1Char(')');
}

} // namespace parlokit
