/*
 * Looks up record fields by number, treating a missing field and a stored null alike.
 */
#include "platform/store/store_fields.h"

#include "platform/store/store_error.h"

namespace platform {

const StoreValue& StoreFields::value(std::uint8_t number) const {
    // A static null gives the returned reference something to refer to after the call.
    static const StoreValue null;
    const auto it = _fields.find(number);
    return it == _fields.end() ? null : it->second;
}

const StoreValue& StoreFields::required(std::uint8_t number) const {
    const StoreValue& field = value(number);
    if (field.isNull()) {
        throw StoreError(QStringLiteral("Required field %1 is missing.").arg(number));
    }
    return field;
}

} // namespace platform
