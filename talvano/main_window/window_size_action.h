#pragma once

namespace talvano {

enum class WindowSizeAction { expand, shrink };

} // namespace talvano
