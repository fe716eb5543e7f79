/*
 * Rebuilds a loosely typed map by mutual recursion: convertMap unwraps the Qt container, and
 * convertEntries copies its entries and goes back to convertMap for each nested map.
 */
#include "talvano/utils/convert_map.h"

#include <QVariantHash>
#include <QVariantList>

#include <stdexcept>

namespace talvano {

namespace {

bool isMap(const QVariant& value) {
    const int type = value.typeId();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

template <class Map> QVariantMap convertEntries(const Map& map) {
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant& value = it.value();
        // The check must come before the recursive call, because convertMap throws for anything
        // but a map.
        if (isMap(value)) {
            out.insert(it.key(), convertMap(value));
        } else if (value.typeId() == QMetaType::QVariantList) {
            QVariantList list = value.toList();
            // Only the list's own elements are looked at: in [{a}, [{b}]] the first is converted,
            // while the inner list stays as it is.
            for (QVariant& element : list) {
                if (isMap(element)) {
                    element = convertMap(element);
                }
            }
            out.insert(it.key(), list);
        } else {
            out.insert(it.key(), value);
        }
    }
    return out;
}

} // namespace

QVariantMap convertMap(const QVariant& map) {
    if (map.typeId() == QMetaType::QVariantMap) {
        return convertEntries(map.toMap());
    }
    if (map.typeId() == QMetaType::QVariantHash) {
        return convertEntries(map.toHash());
    }
    throw std::invalid_argument("convertMap: not a map");
}

} // namespace talvano
