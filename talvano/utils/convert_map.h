#pragma once

#include <QVariant>
#include <QVariantMap>

namespace talvano {

// A loosely typed map (QVariantMap or QVariantHash, nested maps and lists included) as a
// text-keyed QVariantMap: every map value is converted, every list value becomes a list
// whose map elements are converted. Throws std::invalid_argument for anything but a map.
QVariantMap convertMap(const QVariant& map);

} // namespace talvano
