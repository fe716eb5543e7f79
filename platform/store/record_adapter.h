#pragma once

#include "platform/store/store_value.h"

#include <cstdint>
#include <typeindex>

namespace platform {

class BinaryReader;
class BinaryWriter;

// Type-erased side of a record adapter, as the registry keeps it.
class AnyRecordAdapter {
public:
    virtual ~AnyRecordAdapter() = default;

    // 0 to 223; the value is stored under tag 32 + type id.
    virtual std::uint8_t typeId() const = 0;
    virtual std::type_index recordType() const = 0;
    virtual StoreValue readValue(BinaryReader& reader) const = 0;
    virtual void writeValue(BinaryWriter& writer, const StoreValue& value) const = 0;
};

// Reads and writes the bytes of one application record type T (after its tag byte). Records with
// fields conventionally use BinaryWriter::writeFieldCount/writeField and BinaryReader::readFields.
template <class T> class RecordAdapter : public AnyRecordAdapter {
public:
    virtual T read(BinaryReader& reader) const = 0;
    virtual void write(BinaryWriter& writer, const T& object) const = 0;

    std::type_index recordType() const final { return std::type_index(typeid(T)); }
    StoreValue readValue(BinaryReader& reader) const final { return StoreValue::record<T>(read(reader)); }
    void writeValue(BinaryWriter& writer, const StoreValue& value) const final {
        write(writer, value.toRecord<T>());
    }
};

} // namespace platform
