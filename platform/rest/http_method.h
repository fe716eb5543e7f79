#pragma once

#include <QByteArray>

namespace platform {

enum class HttpMethod { get, post, put, patch, del, head };

// The verb as it goes on the wire ("GET", "DELETE", ...).
QByteArray httpMethodName(HttpMethod method);

} // namespace platform
