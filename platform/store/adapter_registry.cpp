/*
 * Keeps two indexes over one set of record adapters: the id index owns each adapter and the type
 * index points at the same object.
 */
#include "platform/store/adapter_registry.h"

#include "platform/store/store_error.h"

namespace platform {

// Every check runs before either map changes, so a refused adapter leaves both as they were and is
// destroyed with the parameter.
void AdapterRegistry::registerAdapter(std::unique_ptr<AnyRecordAdapter> adapter) {
    if (!adapter) {
        throw StoreError(QStringLiteral("No adapter given."));
    }
    const auto id = adapter->typeId();
    if (id > 223) {
        throw StoreError(QStringLiteral("Type id %1 is above 223.").arg(id));
    }
    if (_byId.count(id) != 0) {
        throw StoreError(QStringLiteral("There is already an adapter for type id %1.").arg(id));
    }
    if (_byType.count(adapter->recordType()) != 0) {
        throw StoreError(
            QStringLiteral("There is already an adapter for the record type of type id %1.").arg(id));
    }
    // Must come first: the next line moves the adapter away, after which get() would give null.
    _byType.emplace(adapter->recordType(), adapter.get());
    _byId.emplace(id, std::move(adapter));
}

const AnyRecordAdapter* AdapterRegistry::byTypeId(std::uint8_t typeId) const {
    const auto it = _byId.find(typeId);
    return it == _byId.end() ? nullptr : it->second.get();
}

const AnyRecordAdapter* AdapterRegistry::byType(std::type_index type) const {
    const auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : it->second;
}

} // namespace platform
