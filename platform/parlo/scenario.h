#pragma once

#include "platform/parlo/value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::parlo {

// How a far end behaves when called. action: "answer", "busy", "noAnswer",
// "failure" (with status) or "reject".
struct FarEndScript {
    std::string action = "answer";
    int64_t ringAfterMs = 100;
    int64_t answerAfterMs = 500;
    int64_t noAnswerAfterMs = 5000;
    int32_t status = 0;
    int64_t hangUpAfterMs = -1; // the far end ends an answered call by itself
    bool echo = true;           // sends chat messages back
    bool video = true;          // answers a video offer with video
};

struct CodecSpec {
    uint32_t id = 0;
    std::string name;
    std::string type = "AUDIO";
    int32_t sampleRate = 8000;
    int32_t bitrate = 64;
};

struct PlannedCall {
    std::string from;
    int64_t afterMs = 0;
    bool video = false;
    int64_t hangUpAfterMs = -1;
};

struct PlannedMessage {
    std::string from;
    int64_t afterMs = 0;
    // Counted from each time an account becomes registered (a sign-in), not from the start.
    bool afterRegistration = false;
    StringMap body;
};

struct PlannedPresence {
    std::string buddy;
    int64_t afterMs = 0;
    int64_t everyMs = 0; // > 0: the change comes again at this interval
    int32_t status = 1;
    std::string note;
};

struct BuddySpec {
    int32_t status = 1;
    std::string note = "Online";
};

// The stand-in's scenario in the engine's configuration file ("sip.yaml"). An empty scenario ("{}") gives
// the defaults: registration succeeds and a demo far end answers and echoes.
struct Scenario {
    std::string homePath;
    // Where recordings go; empty: homePath + "/Music/vpbx-records", the application's default.
    std::string recordsPath;
    std::string applicationProxy;
    int32_t frameRate = 15;
    int32_t videoWidth = 640;
    int32_t videoHeight = 480;
    int64_t waitTimeoutMs = 500;
    int64_t answerDelayMs = 20; // the engine's reaction time to an operation
    std::string controlSocket;
    // "127.0.0.1:PORT" of the demo PBX, told about every call that ends; empty: nobody is.
    std::string finishedCalls;
    bool manualClock = false;

    std::string registrationState = "REGISTERED";
    int32_t registrationCode = 200;
    std::string registrationDetail;
    int64_t registrationDelayMs = 100;

    StringList audioInputs{"Default microphone", "USB headset microphone"};
    StringList audioOutputs{"Default speakers", "USB headset"};
    StringList videoDevices{"Integrated camera"};
    StringList videoSizes{"1280x720", "640x480", "320x240"};
    // Listed but failing to open: choosing one leaves the device in use as it was.
    StringList unusableDevices;
    std::vector<CodecSpec> codecs;

    FarEndScript defaultFarEnd;
    std::map<std::string, FarEndScript> farEnds; // by full destination or by user part
    std::map<std::string, BuddySpec> buddies;
    BuddySpec defaultBuddy;
    std::vector<PlannedCall> incomingCalls;
    std::vector<PlannedMessage> messages;
    std::vector<PlannedPresence> presenceChanges;

    static Scenario defaults();
    // nullopt with *error set when the file exists but cannot be read.
    static std::optional<Scenario> load(const std::string& path, std::string* error);

    const FarEndScript& farEndFor(const std::string& destination) const;
};

} // namespace platform::parlo
