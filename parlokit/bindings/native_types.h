#pragma once

#include "platform/json/json_instances.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace parlokit {

// The application forms of the engine's containers. Maps keep the order in which
// their keys were first set; a key set again keeps its place and takes the new value.
using StringMap = nlohmann::ordered_map<QString, QString>;
using StringIntMap = nlohmann::ordered_map<QString, int32_t>;
using StringListMap = nlohmann::ordered_map<QString, QStringList>;
using CapabilitiesMap = nlohmann::ordered_map<QString, StringListMap>;
// One map per media stream of a call ("MEDIA_TYPE", "ENABLED", "MUTED", "SOURCE", "LABEL").
using MediaList = QList<StringMap>;
using UIntList = QList<uint32_t>;
using IntList = QList<int32_t>;

} // namespace parlokit
