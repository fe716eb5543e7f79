#pragma once

#include "platform/store/store_key.h"
#include "platform/store/store_value.h"

#include <QMetaType>
#include <QString>

namespace platform {

// One committed change of a box entry: a new value, or its removal (`deleted`, value null).
struct BoxEvent {
    QString boxName;
    StoreKey key;
    StoreValue value;
    bool deleted = false;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::BoxEvent)
