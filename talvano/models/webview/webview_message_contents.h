#pragma once

#include "talvano/models/webview/webview_message_content_type_id.h"

#include <nlohmann/json.hpp>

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
