#pragma once

namespace talvano {

// The kind of an alert; it picks the alert's picture.
enum class AlertType { error, info, none };

} // namespace talvano
