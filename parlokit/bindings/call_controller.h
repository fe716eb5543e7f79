/*
 * Gives the rest of the program static functions for handling calls and conferences, with no
 * object to build and no state to hold. Ids come from the list functions or from CallNotifier
 * events and go back in together with their account id. A bool is the engine's answer to the
 * request itself, while later changes of a call or conference are reported through CallNotifier.
 */
#pragma once

#include "parlokit/bindings/native_types.h"

#include <QString>
#include <QStringList>

namespace parlokit {

// The engine's call and conference operations. Each is one synchronous engine
// call on the UI thread; results are returned as the engine gives them.
class CallController {
public:
    static StringMap getCallDetails(const QString& accountId, const QString& callId);
    static QStringList getCallList(const QString& accountId);
    static QStringList getConferenceList(const QString& accountId);
    static StringMap getConferenceDetails(const QString& accountId, const QString& confId);
    static QString placeCallWithMedia(const QString& accountId, const QString& uri, const MediaList& media);
    static bool acceptWithMedia(const QString& accountId, const QString& callId, const MediaList& media);
    // The result has the same MediaList type that acceptWithMedia and requestMediaChange take, so
    // a caller can copy it, change an entry and send it back.
    static MediaList currentMediaList(const QString& accountId, const QString& callId);
    static bool hangUp(const QString& accountId, const QString& callId);
    static bool hold(const QString& accountId, const QString& callId);
    static bool unhold(const QString& accountId, const QString& callId);
    static bool holdConference(const QString& accountId, const QString& confId);
    static bool unholdConference(const QString& accountId, const QString& confId);
    static bool toggleRecording(const QString& accountId, const QString& id);
    static bool requestMediaChange(const QString& accountId, const QString& id, const MediaList& media);
    // Returns void, so a failure inside the engine cannot show in a result; the same holds for
    // controlRTPReceiver, setActiveStream, setConferenceLayout and playDTMF.
    static void attachLocalVideo(const QString& accountId, const QString& callId, bool attach);
    static bool switchInput(const QString& accountId, const QString& id, const QString& resource);
    static void controlRTPReceiver(const QString& accountId, const QString& callId, const QString& label,
                                   bool play);
    static void setActiveStream(const QString& accountId, const QString& confId, const QString& a,
                                const QString& b, const QString& streamId, bool active);
    static void setConferenceLayout(const QString& accountId, const QString& confId, uint32_t layout);
    static bool addParticipant(const QString& accountId, const QString& callId, const QString& accountId2,
                               const QString& confId);
    static bool joinParticipant(const QString& accountId, const QString& callId, const QString& accountId2,
                                const QString& callId2, bool attached, bool audioOnly);
    // The result answers the request alone. CallNotifier has the separate events transferSucceeded
    // and transferFailed, which carry no call id to match with this one.
    static bool transfer(const QString& accountId, const QString& callId, const QString& target);
    static void playDTMF(const QString& keys);
};

} // namespace parlokit
