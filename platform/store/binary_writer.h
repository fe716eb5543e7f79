#pragma once

#include "platform/store/store_key.h"
#include "platform/store/store_value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform {

class AdapterRegistry;

// Builds the stored bytes of a value. Record adapters get one to write their fields.
// Every write that cannot be represented throws StoreError.
class BinaryWriter {
public:
    // The largest magnitude of a whole number that is stored exactly.
    static constexpr std::int64_t maxExactInteger = std::int64_t{1} << 53;

    explicit BinaryWriter(const AdapterRegistry& adapters) : _adapters(adapters) {}

    void writeByte(std::uint8_t value);
    void writeUint32(std::uint32_t value);
    void writeDouble(double value);
    // A whole number as an 8-byte double; magnitudes above 2^53 are refused.
    void writeIntegerAsDouble(std::int64_t value);
    // u32 byte count, then UTF-8.
    void writeText(const QString& value);

    // Tag byte, then the value's bytes.
    void writeValue(const StoreValue& value);

    // Records with fields: the field count (at most 255), then for each field its number and value.
    void writeFieldCount(int count);
    void writeField(std::uint8_t number, const StoreValue& value);
    // The same bytes as a link list value, without copying the links into one.
    void writeField(std::uint8_t number, const StoreLinkList& links);

    const QByteArray& bytes() const { return _bytes; }
    QByteArray takeBytes() { return std::move(_bytes); }

private:
    void writeValue(const StoreValue& value, int depth);
    void writeLinkList(const StoreLinkList& links);
    void writeKey(const StoreKey& key);

    const AdapterRegistry& _adapters;
    QByteArray _bytes;
};

} // namespace platform
