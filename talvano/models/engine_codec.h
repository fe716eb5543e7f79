#pragma once

#include <QString>

namespace talvano {

// A codec as the SIP engine lists it, in the engine's order; the seed of the
// codec list on a fresh installation.
struct EngineCodec {
    QString id;
    QString details;

    bool operator==(const EngineCodec&) const = default;
};

} // namespace talvano
