/*
 * Defines the interface through which the engine's call and conference events reach the
 * application. An implementation derives from CallNotifier, overrides all 26 pure methods and is
 * handed to Client::loadSignals, which wraps it in a native proxy; from then on an event goes from
 * the engine through the proxy to the matching method. Texts, maps and lists arrive as references,
 * so an override that keeps one past its return has to copy it.
 */
#pragma once

#include "parlokit/bindings/native_listener.h"
#include "parlokit/bindings/native_types.h"

namespace parlokit {

// Call and conference events of the engine. Each method is one listener slot; the
// slot numbers are fixed by the proxy (call_notifier_proxy.cpp), not by this order.
// A method that throws makes the engine see 255 for that event.
class CallNotifier : public NativeListener {
public:
    // attach runs while the derived class is not built yet, so calling a slot through the pointer
    // at this moment would hit a pure virtual method. Registering with the engine must wait until
    // the whole object is made.
    CallNotifier() : NativeListener(ListenerKind::call) { attach(this); }
    virtual ~CallNotifier() = default;

    virtual void callStateChanged(const QString& accountId, const QString& callId, const QString& state,
                                  int code) = 0;                    // 0
    virtual void transferFailed() = 0;                              // 1
    virtual void transferSucceeded() = 0;                           // 2
    virtual void recordPlaybackStopped(const QString& path) = 0;    // 3
    virtual void videoSenderNatResolved(const QString& callId) = 0; // 4
    virtual void voiceMailNotify(const QString& accountId, int newCount, int oldCount,
                                 int urgentCount) = 0; // 5
    virtual void incomingMessage(const QString& accountId, const QString& callId, const QString& from,
                                 const StringMap& body) = 0;                                             // 6
    virtual void incomingCall(const QString& accountId, const QString& callId, const QString& from) = 0; // 7
    // A slot of its own beside incomingCall, with the media list added. Nothing in this class
    // passes one event on to the other, so a listener handles both.
    virtual void incomingCallWithMedia(const QString& accountId, const QString& callId,
                                       const QString& peerUri,
                                       const MediaList& media) = 0; // 8
    virtual void mediaChangeRequested(const QString& accountId, const QString& callId,
                                      const MediaList& media) = 0;                       // 9
    virtual void recordPlaybackFilepath(const QString& id, const QString& path) = 0;     // 10
    virtual void conferenceCreated(const QString& accountId, const QString& confId) = 0; // 11
    virtual void conferenceChanged(const QString& accountId, const QString& confId,
                                   const QString& state) = 0;                                            // 12
    virtual void conferenceRemoved(const QString& accountId, const QString& confId) = 0;                 // 13
    virtual void updatePlaybackScale(const QString& path, int position, int size) = 0;                   // 14
    virtual void newCall(const QString& accountId, const QString& callId, const QString& to) = 0;        // 15
    // Slots 16 and 17 differ by a few letters in name and share one signature, so check the slot
    // number when changing either.
    virtual void recordingStateChanged(const QString& callId, int state) = 0;                            // 16
    virtual void recordStateChange(const QString& callId, int state) = 0;                                // 17
    virtual void onRtcpReportReceived(const QString& callId, const StringIntMap& report) = 0;            // 18
    // MediaList is reused for its shape, a list of text maps; the entries here are participants,
    // not media.
    virtual void onConferenceInfosUpdated(const QString& confId, const MediaList& participants) = 0;     // 19
    virtual void peerHold(const QString& callId, bool held) = 0;                                         // 20
    virtual void audioMuted(const QString& callId, bool muted) = 0;                                      // 21
    virtual void videoMuted(const QString& callId, bool muted) = 0;                                      // 22
    virtual void connectionUpdate(const QString& id, int state) = 0;                                     // 23
    virtual void remoteRecordingChanged(const QString& callId, const QString& peer, bool recording) = 0; // 24
    virtual void mediaNegotiationStatus(const QString& id, const QString& status,
                                        const MediaList& media) = 0; // 25
};

} // namespace parlokit
