/*
 * Builds the settings the engine runs on from built-in defaults and an optional YAML file. Loading
 * starts with the defaults and overwrites only what the file names, section by section, so a short
 * file is enough. Malformed YAML, a value of the wrong type or a refused setting gives no scenario
 * at all, only an error text. Afterwards, farEndFor picks the script for a called destination.
 */
#include "platform/parlo/scenario.h"

#include "platform/parlo/finished_call_reporter.h"

#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <filesystem>

namespace platform::parlo {

namespace {

// A missing section or key leaves the target untouched, which is how defaults survive. A value
// that does not convert to the target's type throws a YAML exception, which load() turns into its
// error text.
template <class T> void read(const YAML::Node& node, const char* key, T& target) {
    if (node && node[key])
        target = node[key].as<T>();
}

// The script comes in by value as the starting point, so keys the node lacks keep the values of
// the script passed in.
FarEndScript readFarEnd(const YAML::Node& node, FarEndScript script) {
    read(node, "action", script.action);
    read(node, "ringAfterMs", script.ringAfterMs);
    read(node, "answerAfterMs", script.answerAfterMs);
    read(node, "noAnswerAfterMs", script.noAnswerAfterMs);
    read(node, "status", script.status);
    read(node, "hangUpAfterMs", script.hangUpAfterMs);
    read(node, "echo", script.echo);
    read(node, "video", script.video);
    return script;
}

std::string userPart(const std::string& uri) {
    std::string s = uri;
    if (auto lt = s.find('<'); lt != std::string::npos) {
        s = s.substr(lt + 1);
        if (auto gt = s.find('>'); gt != std::string::npos)
            s = s.substr(0, gt);
    }
    if (s.rfind("sip:", 0) == 0)
        s = s.substr(4);
    if (auto at = s.find('@'); at != std::string::npos)
        s = s.substr(0, at);
    return s;
}

} // namespace

Scenario Scenario::defaults() {
    Scenario s;
    const char* home = std::getenv("HOME");
    // getenv returns null when HOME is not set, and a string must not be assigned from null.
    s.homePath = home ? home : "/tmp";
    s.codecs = {{1, "Opus", "AUDIO", 48000, 64},  {2, "G.722", "AUDIO", 16000, 64},
                {3, "G.711a", "AUDIO", 8000, 64}, {4, "G.711u", "AUDIO", 8000, 64},
                {5, "speex", "AUDIO", 16000, 32}, {10, "H264", "VIDEO", 90000, 1000},
                {11, "VP8", "VIDEO", 90000, 1000}};
    return s;
}

// Needs a valid error pointer, which is written without a check just before each empty return.
std::optional<Scenario> Scenario::load(const std::string& path, std::string* error) {
    Scenario s = defaults();
    std::error_code ec;
    // No path or no such file is not an error and gives the defaults. The error_code form of
    // exists() reports a failed lookup as false and does not throw.
    if (path.empty() || !std::filesystem::exists(path, ec))
        return s;
    try {
        YAML::Node root = YAML::LoadFile(path);
        // An empty file parses as null and also means the defaults.
        if (!root || root.IsNull())
            return s;
        if (!root.IsMap()) {
            *error = "the top level must be a map";
            return std::nullopt;
        }
        if (auto engine = root["engine"]) {
            read(engine, "homePath", s.homePath);
            read(engine, "recordsPath", s.recordsPath);
            read(engine, "applicationProxy", s.applicationProxy);
            read(engine, "frameRate", s.frameRate);
            read(engine, "videoWidth", s.videoWidth);
            read(engine, "videoHeight", s.videoHeight);
            read(engine, "waitTimeoutMs", s.waitTimeoutMs);
            read(engine, "answerDelayMs", s.answerDelayMs);
            read(engine, "controlSocket", s.controlSocket);
            read(engine, "manualClock", s.manualClock);
            read(engine, "finishedCalls", s.finishedCalls);
            // An empty address skips the check; any other has to pass as a loopback address, or
            // the whole scenario is refused.
            if (!s.finishedCalls.empty() && !FinishedCallReporter::loopbackAddress(s.finishedCalls)) {
                *error = "engine.finishedCalls must be a loopback address as 127.0.0.1:PORT";
                return std::nullopt;
            }
        }
        if (auto reg = root["registration"]) {
            read(reg, "state", s.registrationState);
            read(reg, "code", s.registrationCode);
            read(reg, "detail", s.registrationDetail);
            read(reg, "delayMs", s.registrationDelayMs);
        }
        if (auto devices = root["devices"]) {
            read(devices, "audioInput", s.audioInputs);
            read(devices, "audioOutput", s.audioOutputs);
            read(devices, "video", s.videoDevices);
            read(devices, "videoSizes", s.videoSizes);
            read(devices, "unusable", s.unusableDevices);
        }
        if (auto codecs = root["codecs"]) {
            // A codecs section replaces the default list and does not add to it.
            s.codecs.clear();
            uint32_t nextId = 1;
            for (const auto& node : codecs) {
                CodecSpec codec;
                codec.id = nextId;
                read(node, "id", codec.id);
                read(node, "name", codec.name);
                read(node, "type", codec.type);
                read(node, "sampleRate", codec.sampleRate);
                read(node, "bitrate", codec.bitrate);
                // A codec without an id follows the one before it: after an explicit 10 the next
                // gets 11. Equal ids are not detected.
                nextId = codec.id + 1;
                s.codecs.push_back(codec);
            }
        }
        if (auto farEnds = root["farEnds"]) {
            // The default script is read before the loop because the other entries build on it,
            // wherever it stands in the file. If it sets answerAfterMs to 500 and the entry "1001"
            // sets only echo, "1001" answers after 500 as well.
            if (farEnds["default"])
                s.defaultFarEnd = readFarEnd(farEnds["default"], s.defaultFarEnd);
            for (const auto& entry : farEnds) {
                auto key = entry.first.as<std::string>();
                if (key != "default")
                    s.farEnds[key] = readFarEnd(entry.second, s.defaultFarEnd);
            }
        }
        if (auto buddies = root["buddies"]) {
            for (const auto& entry : buddies) {
                // Unlike far ends, each buddy starts from BuddySpec's own initial values and takes
                // nothing from the "default" entry, which serves only URIs that are not listed.
                BuddySpec buddy;
                read(entry.second, "status", buddy.status);
                read(entry.second, "note", buddy.note);
                auto key = entry.first.as<std::string>();
                if (key == "default")
                    s.defaultBuddy = buddy;
                else
                    s.buddies[key] = buddy;
            }
        }
        // A missing list gives an undefined node, which has no elements, so the loop is simply
        // skipped. The same holds for the two lists below.
        for (const auto& node : root["incomingCalls"]) {
            PlannedCall call;
            read(node, "from", call.from);
            read(node, "afterMs", call.afterMs);
            read(node, "video", call.video);
            read(node, "hangUpAfterMs", call.hangUpAfterMs);
            s.incomingCalls.push_back(call);
        }
        for (const auto& node : root["messages"]) {
            PlannedMessage message;
            read(node, "from", message.from);
            read(node, "afterMs", message.afterMs);
            read(node, "afterRegistration", message.afterRegistration);
            // A body map wins over text, which is the short form for a single text/plain part.
            // With neither, the body keeps its initial value.
            if (node["body"] && node["body"].IsMap())
                message.body = node["body"].as<StringMap>();
            else if (node["text"])
                message.body = {{"text/plain", node["text"].as<std::string>()}};
            s.messages.push_back(message);
        }
        for (const auto& node : root["presenceChanges"]) {
            PlannedPresence change;
            read(node, "buddy", change.buddy);
            read(node, "afterMs", change.afterMs);
            read(node, "everyMs", change.everyMs);
            read(node, "status", change.status);
            read(node, "note", change.note);
            s.presenceChanges.push_back(change);
        }
    } catch (const YAML::Exception& e) {
        // the message names the position, never the content
        *error = std::string("cannot read the scenario: ") + e.what();
        return std::nullopt;
    }
    // Checked after all sections are read; 0 is refused and 120 still passes.
    if (s.frameRate <= 0 || s.frameRate > 120) {
        *error = "frameRate must be between 1 and 120";
        return std::nullopt;
    }
    return s;
}

const FarEndScript& Scenario::farEndFor(const std::string& destination) const {
    if (auto it = farEnds.find(destination); it != farEnds.end())
        return it->second;
    if (auto it = farEnds.find(userPart(destination)); it != farEnds.end())
        return it->second;
    return defaultFarEnd;
}

} // namespace platform::parlo
