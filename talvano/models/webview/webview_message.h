#pragma once

#include "platform/json/json_instances.h"
#include "talvano/models/webview/webview_message_contents.h"

#include <QString>

#include <memory>

namespace talvano {

// One message between a page and the application: the envelope of its record.
class WebviewMessage {
public:
    explicit WebviewMessage(std::shared_ptr<const WebviewMessageContents> body) : body(std::move(body)) {}

    // A map the page posted: {"type": wire name, "message": object}. Throws
    // WebviewMessageArgumentError or WebviewMessageTypeError for one it cannot read.
    static WebviewMessage fromWebview(const nlohmann::ordered_json& map);
    // The envelope's own form, {"body": ...}.
    static WebviewMessage fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // The script that hands the message to the page as an object:
    // window.postMessage({"type":...,"message":...}).
    QString toWebview() const;

    std::shared_ptr<const WebviewMessageContents> body;

private:
    static std::shared_ptr<const WebviewMessageContents> _dataFromJson(const nlohmann::ordered_json& value);
};

} // namespace talvano
