#pragma once

#include <QString>

namespace talvano {

// The embedded pages: the operator card, the personal account, and an invitation page
// that is never created.
enum class WebviewUrlType { operatorCard, account, invite };

// "WebviewUrlType." + member name.
QString toText(WebviewUrlType type);

} // namespace talvano
