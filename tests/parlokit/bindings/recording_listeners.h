/*
 * Provides one recording implementation for each of the four listener interfaces. Every override
 * passes its own name and arguments to record, which converts the arguments with the toJson
 * overloads and adds them as one event to a Recorder. Listeners that share a Recorder put their
 * events into one common sequence, which lets tests check the order across interfaces. A method
 * listed in throwOn fails after its call was recorded.
 */
#pragma once

#include "parlokit/bindings/call_notifier.h"
#include "parlokit/bindings/configuration_notifier.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/bindings/presence_notifier.h"
#include "parlokit/bindings/video_notifier.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace parlotest {

// One listener call. args is an array with one element per parameter, in declaration order.
struct Delivered {
    std::string method;
    nlohmann::json args;
};

// What all four recording listeners share: the events in delivery order and the
// methods that throw.
struct Recorder {
    std::vector<Delivered> events;
    // Method names without their listener, so a name listed here would fail in each listener that
    // has such a method.
    std::set<std::string> throwOn;
    // A set, so calls that all ran on one thread leave exactly one entry.
    std::set<const void*> threads; // the threads listener methods ran on
    void add(const char* method, nlohmann::json args);
    std::vector<Delivered> of(const std::string& method) const;
};

nlohmann::json toJson(const QString& v);
nlohmann::json toJson(const QStringList& v);
nlohmann::json toJson(const parlokit::StringMap& v);
nlohmann::json toJson(const parlokit::StringIntMap& v);
nlohmann::json toJson(const parlokit::MediaList& v);
inline nlohmann::json toJson(int v) {
    return v;
}
// Without this overload a bool would be promoted to int and recorded as 1, which does not equal
// the JSON value true.
inline nlohmann::json toJson(bool v) {
    return v;
}
inline nlohmann::json toJson(double v) {
    return v;
}
// Records only whether a pointer was passed, since an address would differ from run to run.
// Without this overload the pointer would convert to bool.
inline nlohmann::json toJson(void** out) {
    return out ? nlohmann::json("out") : nlohmann::json(nullptr);
}

// The explicit array matters. A plain braced list would turn a lone argument ["a", "ü0"] into the
// object {"a": "ü0"}, because a list made up of string-led pairs is read as an object. Here it
// stays [["a", "ü0"]], and a call without arguments gives [].
template <class... A> void record(Recorder& r, const char* method, const A&... args) {
    r.add(method, nlohmann::json::array({toJson(args)...}));
}

// Recorder for the 26 call slots. The method names are written out as literals and have to match
// the slot names exactly, because tests compare the two.
class RecordingCallNotifier final : public parlokit::CallNotifier {
public:
    // Keeps a reference only, so the Recorder must outlive the listener.
    explicit RecordingCallNotifier(Recorder& r) : _r(r) {}
    using QS = const QString&;
    // A call with "talvano", "1", "RINGING" and 180 is stored as callStateChanged with ["talvano",
    // "1", "RINGING", 180].
    void callStateChanged(QS a, QS b, QS c, int d) override { record(_r, "callStateChanged", a, b, c, d); }
    void transferFailed() override { record(_r, "transferFailed"); }
    void transferSucceeded() override { record(_r, "transferSucceeded"); }
    void recordPlaybackStopped(QS a) override { record(_r, "recordPlaybackStopped", a); }
    void videoSenderNatResolved(QS a) override { record(_r, "videoSenderNatResolved", a); }
    void voiceMailNotify(QS a, int b, int c, int d) override { record(_r, "voiceMailNotify", a, b, c, d); }
    // The map becomes a nested object as the fourth element and is not merged into the argument
    // array.
    void incomingMessage(QS a, QS b, QS c, const parlokit::StringMap& d) override {
        record(_r, "incomingMessage", a, b, c, d);
    }
    void incomingCall(QS a, QS b, QS c) override { record(_r, "incomingCall", a, b, c); }
    // The media list becomes an array of objects, one per map, in list order.
    void incomingCallWithMedia(QS a, QS b, QS c, const parlokit::MediaList& d) override {
        record(_r, "incomingCallWithMedia", a, b, c, d);
    }
    void mediaChangeRequested(QS a, QS b, const parlokit::MediaList& c) override {
        record(_r, "mediaChangeRequested", a, b, c);
    }
    void recordPlaybackFilepath(QS a, QS b) override { record(_r, "recordPlaybackFilepath", a, b); }
    void conferenceCreated(QS a, QS b) override { record(_r, "conferenceCreated", a, b); }
    void conferenceChanged(QS a, QS b, QS c) override { record(_r, "conferenceChanged", a, b, c); }
    void conferenceRemoved(QS a, QS b) override { record(_r, "conferenceRemoved", a, b); }
    void updatePlaybackScale(QS a, int b, int c) override { record(_r, "updatePlaybackScale", a, b, c); }
    void newCall(QS a, QS b, QS c) override { record(_r, "newCall", a, b, c); }
    // This method and recordStateChange take the same parameters, so only the recorded name shows
    // if their slots were mixed up.
    void recordingStateChanged(QS a, int b) override { record(_r, "recordingStateChanged", a, b); }
    void recordStateChange(QS a, int b) override { record(_r, "recordStateChange", a, b); }
    void onRtcpReportReceived(QS a, const parlokit::StringIntMap& b) override {
        record(_r, "onRtcpReportReceived", a, b);
    }
    void onConferenceInfosUpdated(QS a, const parlokit::MediaList& b) override {
        record(_r, "onConferenceInfosUpdated", a, b);
    }
    // The flag arrives here as a bool, so it is stored as true or false and not as a number.
    void peerHold(QS a, bool b) override { record(_r, "peerHold", a, b); }
    void audioMuted(QS a, bool b) override { record(_r, "audioMuted", a, b); }
    void videoMuted(QS a, bool b) override { record(_r, "videoMuted", a, b); }
    void connectionUpdate(QS a, int b) override { record(_r, "connectionUpdate", a, b); }
    void remoteRecordingChanged(QS a, QS b, bool c) override {
        record(_r, "remoteRecordingChanged", a, b, c);
    }
    void mediaNegotiationStatus(QS a, QS b, const parlokit::MediaList& c) override {
        record(_r, "mediaNegotiationStatus", a, b, c);
    }

private:
    Recorder& _r;
};

// Recorder for the 17 configuration slots. It is the only one of the four with a method that fails
// on every call, whatever throwOn holds.
class RecordingConfigurationNotifier final : public parlokit::ConfigurationNotifier {
public:
    explicit RecordingConfigurationNotifier(Recorder& r) : _r(r) {}
    using QS = const QString&;
    void volumeChanged(QS a, double b) override { record(_r, "volumeChanged", a, b); }
    void accountsChanged() override { record(_r, "accountsChanged"); }
    void historyChanged() override { record(_r, "historyChanged"); }
    void accountDetailsChanged(QS a, const parlokit::StringMap& b) override {
        record(_r, "accountDetailsChanged", a, b);
    }
    void registrationStateChanged(QS a, QS b, int c, QS d) override {
        record(_r, "registrationStateChanged", a, b, c, d);
    }
    void volatileAccountDetailsChanged(QS a, const parlokit::StringMap& b) override {
        record(_r, "volatileAccountDetailsChanged", a, b);
    }
    void incomingAccountMessage(QS a, QS b, QS c, const parlokit::StringMap& d) override {
        record(_r, "incomingAccountMessage", a, b, c, d);
    }
    // Four texts in a row: a mix-up among them shows only if the emitted texts differ.
    void accountMessageStatusChanged(QS a, QS b, QS c, QS d, int e) override {
        record(_r, "accountMessageStatusChanged", a, b, c, d, e);
    }
    void activeCallsChanged(QS a, QS b, const parlokit::MediaList& c) override {
        record(_r, "activeCallsChanged", a, b, c);
    }
    // As the application's listener: not implemented, every time.
    void getHardwareAudioFormat(void** out) override {
        // Recorded before the throw, so the slot test can count this event like the others.
        record(_r, "getHardwareAudioFormat", out);
        // The exception is what makes the proxy answer 255 for this slot.
        throw parlokit::NotImplementedError("getHardwareAudioFormat is not implemented");
    }
    // The list stays one nested element after the text, as in ["x", ["a", "b"]].
    void getAppDataPath(QS a, const QStringList& b) override { record(_r, "getAppDataPath", a, b); }
    void getDeviceName(const QStringList& a) override { record(_r, "getDeviceName", a); }
    void hardwareDecodingChanged(bool a) override { record(_r, "hardwareDecodingChanged", a); }
    void hardwareEncodingChanged(bool a) override { record(_r, "hardwareEncodingChanged", a); }
    void audioMeter(QS a, double b) override { record(_r, "audioMeter", a, b); }
    void messageSend(QS a) override { record(_r, "messageSend", a); }
    void mediaParametersChanged(QS a) override { record(_r, "mediaParametersChanged", a); }

private:
    // Not owned, and shared with the other listeners of a test.
    Recorder& _r;
};

// Recorder for the three presence slots.
class RecordingPresenceNotifier final : public parlokit::PresenceNotifier {
public:
    explicit RecordingPresenceNotifier(Recorder& r) : _r(r) {}
    using QS = const QString&;
    void serverError(QS a, QS b, QS c) override { record(_r, "serverError", a, b, c); }
    // The number sits between texts, so a shifted argument would also show as a change of JSON
    // type.
    void newBuddyNotification(QS a, QS b, int c, QS d) override {
        record(_r, "newBuddyNotification", a, b, c, d);
    }
    void subscriptionStateChanged(QS a, QS b, int c) override {
        record(_r, "subscriptionStateChanged", a, b, c);
    }

private:
    Recorder& _r;
};

// Recorder for the five video slots.
class RecordingVideoNotifier final : public parlokit::VideoNotifier {
public:
    explicit RecordingVideoNotifier(Recorder& r) : _r(r) {}
    using QS = const QString&;
    void startCapture(QS a) override { record(_r, "startCapture", a); }
    void stopCapture(QS a) override { record(_r, "stopCapture", a); }
    // The slot test's samples arrive here as ["тек0-ü", "тек1-ü", 11, 18, true], which covers
    // texts, integers and a flag in one call.
    void decodingStarted(QS a, QS b, int c, int d, bool e) override {
        record(_r, "decodingStarted", a, b, c, d, e);
    }
    void decodingStopped(QS a, QS b, bool c) override { record(_r, "decodingStopped", a, b, c); }
    void deviceAdded(QS a) override { record(_r, "deviceAdded", a); }

private:
    Recorder& _r;
};

} // namespace parlotest
