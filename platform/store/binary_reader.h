#pragma once

#include "platform/store/store_fields.h"
#include "platform/store/store_key.h"
#include "platform/store/store_value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform {

class AdapterRegistry;

// Reads stored bytes back into values. Running out of bytes throws StoreError with the text
// "Not enough bytes available."; other malformed input throws StoreError too.
class BinaryReader {
public:
    static inline const QString notEnoughBytes = QStringLiteral("Not enough bytes available.");

    BinaryReader(const AdapterRegistry& adapters, const QByteArray& bytes)
        : _adapters(adapters), _bytes(bytes) {}

    std::uint8_t readByte();
    std::uint32_t readUint32();
    double readDouble();
    // An 8-byte double that must hold a whole number.
    std::int64_t readIntegerAsDouble();
    QString readText();

    StoreValue readValue();

    // Field count byte, then that many (field number, tagged value) pairs.
    StoreFields readFields();

    qsizetype availableBytes() const { return _bytes.size() - _offset; }
    bool atEnd() const { return availableBytes() == 0; }

private:
    StoreValue readValue(int depth);
    StoreLinkList readLinkList();
    void need(qsizetype count) const;

    const AdapterRegistry& _adapters;
    const QByteArray& _bytes;
    qsizetype _offset = 0;
    int _depth = 0;
};

} // namespace platform
