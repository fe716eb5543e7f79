/*
 * Declares the record of a hosted conference and the model that creates, changes and reports on
 * conferences. The model owns the records by id and refers to member calls by id only, reaching
 * the calls themselves through the engine.
 */
#pragma once

#include "platform/parlo/value.h"
#include "platform/parlo/video_model.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::parlo {

class Engine;

struct ConferenceRecord {
    std::string id;
    std::string accountId;
    // In joining order, which is also the order of the tiles after the host's.
    StringList calls;
    uint32_t layout = 0;
    MapList media;
    bool audioMuted = false;
    bool held = false;
    bool recording = false;
    // Set by attach once a member receives video and not cleared when that member leaves.
    bool video = false;
    // A sink id or a call id; participants falls back to the host if nothing matches.
    std::string activeStream = "host_video_0";
};

// Conferences hosted here, made by joining calls. Callers hold the engine lock.
class ConferenceModel {
public:
    explicit ConferenceModel(Engine& engine) : _engine(engine) {}

    bool join(const std::string& accountId, const std::string& callId, const std::string& callId2);
    bool add(const std::string& callId, const std::string& confId);
    // A member call ended: the conference shrinks, or collapses below two calls.
    void callLeft(const std::string& callId);

    // Null if unknown. The pointer is good until callLeft erases the conference, so delayed work
    // keeps the id instead.
    ConferenceRecord* find(const std::string& confId);
    StringList list(const std::string& accountId) const;
    StringMap details(const std::string& accountId, const std::string& confId) const;
    bool hangUp(const std::string& confId);
    bool hold(const std::string& confId, bool hold);
    bool toggleRecording(const std::string& confId);
    bool requestMediaChange(const std::string& confId, MapList media);
    bool switchInput(const std::string& confId, const std::string& resource);
    bool setLayout(const std::string& confId, uint32_t layout);
    bool setActiveStream(const std::string& confId, const std::string& streamId, bool active);
    std::optional<MapList> media(const std::string& confId) const;
    MapList participants(const ConferenceRecord& conference) const;
    // The participants' tiles, each with its own pattern, for the mixed video.
    std::vector<VideoModel::Tile> tiles(const ConferenceRecord& conference) const;

private:
    void publish(const std::string& confId);
    void attach(ConferenceRecord& conference, const std::string& callId);

    Engine& _engine;
    std::map<std::string, ConferenceRecord> _conferences;
    // Ids in order of creation; must hold the same ids as _conferences.
    StringList _order;
    // Only counts up, so the id of a removed conference is not given out again.
    uint64_t _next = 0;
};

} // namespace platform::parlo
