/*
 * Decodes a byte buffer from front to back through one moving offset. readValue() takes a tag byte
 * and picks the matching read, calling itself for list and map elements. For a record tag it hands
 * this same reader to the registered adapter, which goes on at the current offset and can come
 * back through readFields(). Lengths are checked before the bytes are touched, and the first
 * malformed part ends the decoding with StoreError.
 */
#include "platform/store/binary_reader.h"

#include "platform/store/adapter_registry.h"
#include "platform/store/store_error.h"
#include "platform/store/value_tag.h"

#include <bit>
#include <cmath>

namespace platform {

namespace {
constexpr int maxDepth = 64;
// Beyond this magnitude neighbouring whole numbers share one double: 2^53 + 1 rounds to 2^53.
constexpr double maxExactInteger = 9007199254740992.0; // 2^53
} // namespace

void BinaryReader::need(qsizetype count) const {
    if (count < 0 || availableBytes() < count) {
        throw StoreError(notEnoughBytes);
    }
}

std::uint8_t BinaryReader::readByte() {
    need(1);
    return static_cast<std::uint8_t>(_bytes[_offset++]);
}

std::uint32_t BinaryReader::readUint32() {
    need(4);
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Least significant byte first, whatever the machine's own order: 2A 01 00 00 gives 42 +
        // 256 = 298. The unsigned cast keeps a byte such as 0xFF from being sign-extended into the
        // higher bits.
        value |= std::uint32_t{static_cast<std::uint8_t>(_bytes[_offset + i])} << (8 * i);
    }
    _offset += 4;
    return value;
}

double BinaryReader::readDouble() {
    need(8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits |= std::uint64_t{static_cast<std::uint8_t>(_bytes[_offset + i])} << (8 * i);
    }
    _offset += 8;
    return std::bit_cast<double>(bits);
}

std::int64_t BinaryReader::readIntegerAsDouble() {
    const double value = readDouble();
    // NaN and infinities must be refused before the cast below, which is undefined for a double
    // outside the int64 range. 2^53 itself passes, 1.5 does not.
    if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > maxExactInteger) {
        throw StoreError(QStringLiteral("Stored integer is not a whole number."));
    }
    return static_cast<std::int64_t>(value);
}

QString BinaryReader::readText() {
    const auto size = static_cast<qsizetype>(readUint32());
    need(size);
    QString text = QString::fromUtf8(_bytes.constData() + _offset, size);
    _offset += size;
    return text;
}

StoreValue BinaryReader::readValue() {
    return readValue(0);
}

StoreValue BinaryReader::readValue(int depth) {
    if (depth > maxDepth) {
        throw StoreError(QStringLiteral("Stored value is nested too deeply."));
    }
    const std::uint8_t tag = readByte();
    switch (tag) {
    case ValueTag::null:
        return {};
    case ValueTag::integer:
        return StoreValue(readIntegerAsDouble());
    case ValueTag::flag:
        return StoreValue(readByte() != 0);
    case ValueTag::floating:
        return StoreValue(readDouble());
    case ValueTag::text:
        return StoreValue(readText());
    case ValueTag::list: {
        const std::uint32_t count = readUint32();
        StoreValue::List list;
        // Every element takes at least one byte, so a count beyond the rest is short input.
        need(static_cast<qsizetype>(count));
        // need() has capped count by the bytes left, so a corrupt count throws before it can ask
        // for a huge allocation.
        list.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            list.push_back(readValue(depth + 1));
        }
        return StoreValue(std::move(list));
    }
    case ValueTag::map: {
        const std::uint32_t count = readUint32();
        StoreValue::Map map;
        // The count is not checked up front here: one that is too large runs into need() at the
        // first missing entry. A repeated key keeps its last value.
        for (std::uint32_t i = 0; i < count; ++i) {
            QString key = readText();
            map[key] = readValue(depth + 1);
        }
        return StoreValue(std::move(map));
    }
    case ValueTag::linkList:
        return StoreValue(readLinkList());
    case ValueTag::dateTime: {
        const std::int64_t milliseconds = readIntegerAsDouble();
        const bool utc = readByte() == 1;
        return StoreValue(StoreDateTime{milliseconds, utc});
    }
    default:
        break;
    }
    if (tag >= ValueTag::firstRecord) {
        const auto typeId = static_cast<std::uint8_t>(tag - ValueTag::firstRecord);
        const AnyRecordAdapter* adapter = _adapters.byTypeId(typeId);
        if (adapter == nullptr) {
            throw StoreError(QStringLiteral("No adapter is registered for type id %1.").arg(typeId));
        }
        // The adapter receives only the reader, not the depth argument, so record nesting is
        // counted in a member that readFields() picks up.
        ++_depth;
        if (_depth > maxDepth) {
            throw StoreError(QStringLiteral("Stored value is nested too deeply."));
        }
        // No byte length is stored for a record, so the adapter must consume exactly what was
        // written for it, or the values after it are read from the wrong offset.
        StoreValue value = adapter->readValue(*this);
        --_depth;
        return value;
    }
    throw StoreError(QStringLiteral("Unknown value tag %1.").arg(tag));
}

StoreLinkList BinaryReader::readLinkList() {
    const std::uint32_t count = readUint32();
    StoreLinkList links;
    const std::uint8_t nameSize = readByte();
    need(nameSize);
    links.boxName = QString::fromUtf8(_bytes.constData() + _offset, nameSize);
    _offset += nameSize;
    // Each key takes at least five bytes or two.
    need(static_cast<qsizetype>(count) * 2);
    links.keys.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t kind = readByte();
        if (kind == 0) {
            links.keys.emplace_back(static_cast<long long>(readUint32()));
        } else if (kind == 1) {
            const std::uint8_t size = readByte();
            need(size);
            links.keys.emplace_back(QString::fromUtf8(_bytes.constData() + _offset, size));
            _offset += size;
        } else {
            throw StoreError(QStringLiteral("Unknown link key kind %1.").arg(kind));
        }
    }
    return links;
}

StoreFields BinaryReader::readFields() {
    const std::uint8_t count = readByte();
    StoreFields fields;
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint8_t number = readByte();
        fields.set(number, readValue(_depth));
    }
    return fields;
}

} // namespace platform
