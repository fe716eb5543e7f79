#pragma once

#include "platform/json/json.h"
#include "platform/json/json_text.h"
#include "talvano/models/engine_instance.h"
#include "talvano/models/window_type.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace talvano {

// The start request of a sub-window: the state it shows, a copy of the opener's
// context and the new window's type.
template <class Arg> struct NewEngineRequest {
    Arg arg;
    std::shared_ptr<const EngineInstance> parent;
    WindowType windowType = WindowType::chat;

    // Same arg, the very same parent, same type.
    bool operator==(const NewEngineRequest& other) const {
        return arg == other.arg && parent == other.parent && windowType == other.windowType;
    }

    // Keys "arg", "parent", "windowType". Only chat and file-transfer windows are
    // started this way; any other type throws std::invalid_argument("wrong window type").
    platform::Json toJson(const std::function<platform::Json(const Arg&)>& writeArg) const {
        if (windowType != WindowType::chat && windowType != WindowType::fileTransfer) {
            throw std::invalid_argument("wrong window type");
        }
        platform::Json json = platform::Json::object();
        json["arg"] = writeArg(arg);
        json["parent"] = parent ? parent->toJson() : platform::Json();
        json["windowType"] = std::string(windowTypeName(windowType));
        return json;
    }

    // Throws platform::JsonDecodeError for a missing or unknown "windowType" or an
    // unreadable parent; whatever readArg throws passes through.
    static NewEngineRequest fromJson(const platform::Json& json,
                                     const std::function<Arg(const platform::Json&)>& readArg) {
        if (!json.is_object()) {
            throw platform::JsonDecodeError("NewEngineRequest", "", "must be an object");
        }
        const auto type = json.find("windowType");
        if (type == json.end() || !type->is_string()) {
            throw platform::JsonDecodeError("NewEngineRequest", "windowType", "must be a string");
        }
        const auto windowType = windowTypeFromName(type->get<std::string>());
        if (!windowType) {
            throw platform::JsonDecodeError("NewEngineRequest", "windowType", "names no window type");
        }
        const auto parent = json.find("parent");
        if (parent == json.end()) {
            throw platform::JsonDecodeError("NewEngineRequest", "parent", "is missing");
        }
        const auto arg = json.find("arg");
        NewEngineRequest request{readArg(arg == json.end() ? platform::Json() : *arg),
                                 std::make_shared<const EngineInstance>(EngineInstance::fromJson(*parent)),
                                 *windowType};
        return request;
    }
};

template <class Arg>
WindowController
EngineInstance::createNewInstance(platform::WindowHub& hub, std::shared_ptr<const EngineInstance> parent,
                                  WindowType windowType, Arg arg,
                                  const std::function<platform::Json(const Arg&)>& writeArg) {
    const NewEngineRequest<Arg> request{std::move(arg), std::move(parent), windowType};
    return windowControllerFromId(hub.createWindow(platform::dumpJsonText(request.toJson(writeArg))));
}

} // namespace talvano
