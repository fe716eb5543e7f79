#pragma once

#include "platform/store/record_adapter.h"

#include <map>
#include <memory>
#include <typeindex>

namespace platform {

// Record adapters by type id and by C++ type; one adapter per id and per type.
class AdapterRegistry {
public:
    // Throws StoreError when the id is above 223 or the id or the type is taken.
    void registerAdapter(std::unique_ptr<AnyRecordAdapter> adapter);

    const AnyRecordAdapter* byTypeId(std::uint8_t typeId) const;
    const AnyRecordAdapter* byType(std::type_index type) const;
    bool isRegistered(std::uint8_t typeId) const { return byTypeId(typeId) != nullptr; }

private:
    std::map<std::uint8_t, std::unique_ptr<AnyRecordAdapter>> _byId;
    std::map<std::type_index, const AnyRecordAdapter*> _byType;
};

} // namespace platform
