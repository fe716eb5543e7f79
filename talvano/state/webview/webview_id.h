#pragma once

#include "talvano/state/webview/webview_url_type.h"

namespace talvano {

// The key of one embedded page; pages of one kind share one id.
struct WebviewId {
    WebviewUrlType type = WebviewUrlType::operatorCard;

    bool operator==(const WebviewId& other) const { return type == other.type; }
    bool operator<(const WebviewId& other) const { return type < other.type; }
    std::string toStdString() const { return toText(type).toStdString(); }
};

} // namespace talvano
