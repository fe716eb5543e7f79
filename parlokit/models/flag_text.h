#pragma once

#include <QString>

namespace parlokit {

// A flag as the engine's texts and the records' text forms write it.
inline QString flagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace parlokit
