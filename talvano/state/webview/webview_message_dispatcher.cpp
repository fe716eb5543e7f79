/*
 * Accepts a page message and returns, leaving message and state untouched.
 */
#include "talvano/state/webview/webview_message_dispatcher.h"

namespace talvano {

void dispatchWebviewMessage(platform::Ref&, const nlohmann::ordered_json&) {}

} // namespace talvano
