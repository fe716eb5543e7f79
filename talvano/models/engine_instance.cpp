/*
 * Builds, writes and reads the start-up context of one window. The init method fills it from
 * values in hand, toJson turns it into an object, and fromJson rebuilds it with the storage paths,
 * device values and session but no window configuration. The screen and package values are not
 * written, so they are empty after a round trip. A value that fails a check here ends the decoding
 * with a platform::JsonDecodeError.
 */
#include "talvano/models/engine_instance.h"

#include <QDir>

namespace talvano {

namespace {

constexpr const char* record = "EngineInstance";

[[noreturn]] void fail(const char* key, const std::string& reason) {
    throw platform::JsonDecodeError(record, key, reason);
}

// Absent and null both count as missing. The returned reference points into json, so it is valid
// only while the caller's document lives.
const platform::Json& requiredObject(const platform::Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        fail(key, "is missing");
    }
    if (!it->is_object()) {
        fail(key, "must be an object");
    }
    return *it;
}

// Errors are reported under the enclosing key: a storage object without appLogs fails at
// "appStorage" with the reason: needs the text "appLogs". An empty string passes.
QString requiredText(const platform::Json& object, const char* outer, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        fail(outer, std::string("needs the text \"") + key + "\"");
    }
    return it->get<QString>();
}

} // namespace

EngineInstance EngineInstance::init(AppData appStorage, DeviceInfo deviceInfo, WindowConfig windowConfig) {
    EngineInstance instance;
    // The path must be built before appStorage is moved from below; afterwards appData could be
    // empty.
    instance.configFile = QDir(appStorage.appData).filePath(QStringLiteral("config.yaml"));
    instance.windowConfig = windowConfig;
    instance.deviceInfo = std::move(deviceInfo);
    instance.appStorage = std::move(appStorage);
    instance.minWindowHeight = 800.0;
    return instance;
}

platform::Json EngineInstance::toJson() const {
    platform::Json json = platform::Json::object();
    if (windowConfig) {
        json["parentWindowConfig"] = {{"windowType", windowTypeName(windowConfig->windowType)},
                                      {"windowController", windowConfig->windowController.windowId}};
    } else {
        json["parentWindowConfig"] = nullptr;
    }
    json["deviceInfo"] = {{"preloadedId", deviceInfo.preloadedId}};
    json["appStorage"] = {{"appData", appStorage.appData},
                          {"appLogs", appStorage.appLogs},
                          {"appDatabase", appStorage.appDatabase}};
    json["configFile"] = configFile;
    json["minWindowHeight"] = minWindowHeight;
    json["authData"] = authData ? authData->toJson() : platform::Json();
    return json;
}

EngineInstance EngineInstance::fromJson(const platform::Json& json) {
    if (!json.is_object()) {
        throw platform::JsonDecodeError(record, "", "must be an object");
    }
    EngineInstance instance;
    const auto& storage = requiredObject(json, "appStorage");
    instance.appStorage = AppData{requiredText(storage, "appStorage", "appData"),
                                  requiredText(storage, "appStorage", "appLogs"),
                                  requiredText(storage, "appStorage", "appDatabase")};
    const auto& device = requiredObject(json, "deviceInfo");
    instance.deviceInfo = DeviceInfo{requiredText(device, "deviceInfo", "preloadedId")};
    // "parentWindowConfig" belongs to the writer; the reader keeps its own.
    if (const auto it = json.find("configFile"); it != json.end() && !it->is_null()) {
        if (!it->is_string()) {
            fail("configFile", "must be a string");
        }
        instance.configFile = it->get<QString>();
    }
    // Without a session the pointer stays empty. Otherwise the reader gets an object of its own,
    // so later token changes on the writer's side do not reach it.
    if (const auto it = json.find("authData"); it != json.end() && !it->is_null()) {
        if (!it->is_object()) {
            fail("authData", "must be an object or null");
        }
        instance.authData = std::make_shared<AuthorizationData>(AuthorizationData::fromJson(*it));
    }
    // The height must be present even though the member has a default. A whole number such as 800
    // is accepted and becomes 800.0.
    const auto height = json.find("minWindowHeight");
    if (height == json.end() || height->is_null()) {
        fail("minWindowHeight", "is missing");
    }
    if (!height->is_number()) {
        fail("minWindowHeight", "must be a number");
    }
    instance.minWindowHeight = height->get<double>();
    return instance;
}

} // namespace talvano
