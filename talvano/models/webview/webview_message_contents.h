#pragma once

#include "platform/json/json_instances.h"
#include "talvano/models/webview/webview_message_content_type_id.h"

namespace talvano {

// The base of the records a page message carries.
class WebviewMessageContents {
public:
    virtual ~WebviewMessageContents() = default;

    virtual WebviewMessageContentTypeId type() const = 0;
    // The record's "message" object.
    virtual nlohmann::ordered_json toJson() const = 0;
};

} // namespace talvano
