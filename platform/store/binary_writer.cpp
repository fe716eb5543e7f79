/*
 * Appends values to one growing byte buffer in the layout BinaryReader decodes: multi-byte numbers
 * least significant byte first, a tag byte in front of a value, counts in front of contents.
 * writeValue() recurses through lists and maps; for a record it writes the tag and passes this
 * same writer to the adapter, which can add fields with writeFieldCount() and writeField().
 * Nothing is rolled back when a write throws, so the bytes gathered up to then are not a complete
 * value.
 */
#include "platform/store/binary_writer.h"

#include "platform/store/adapter_registry.h"
#include "platform/store/store_error.h"
#include "platform/store/value_tag.h"

#include <bit>
#include <cstring>
#include <limits>

namespace platform {

namespace {
constexpr int maxWriteDepth = 64;
} // namespace

void BinaryWriter::writeByte(std::uint8_t value) {
    _bytes.append(static_cast<char>(value));
}

void BinaryWriter::writeUint32(std::uint32_t value) {
    char buffer[4];
    // 298 is 0x12A and becomes 2A 01 00 00, the same on every machine.
    for (int i = 0; i < 4; ++i) {
        buffer[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    _bytes.append(buffer, 4);
}

void BinaryWriter::writeDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    char buffer[8];
    for (int i = 0; i < 8; ++i) {
        buffer[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    _bytes.append(buffer, 8);
}

void BinaryWriter::writeIntegerAsDouble(std::int64_t value) {
    // Checked while still an integer: the cast would turn 2^53 + 1 into 2^53, and the two could no
    // longer be told apart.
    if (value > maxExactInteger || value < -maxExactInteger) {
        throw StoreError(QStringLiteral("Integers beyond 2^53 cannot be stored exactly."));
    }
    writeDouble(static_cast<double>(value));
}

void BinaryWriter::writeText(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // Counts UTF-8 bytes, not characters: "é" is one QChar but counts as 2.
    writeUint32(static_cast<std::uint32_t>(utf8.size()));
    _bytes.append(utf8);
}

// The caller must follow with exactly this many writeField() calls. Nothing here compares the two,
// and readFields() trusts the count to know where the record ends.
void BinaryWriter::writeFieldCount(int count) {
    if (count < 0 || count > 255) {
        throw StoreError(QStringLiteral("A record has at most 255 fields."));
    }
    writeByte(static_cast<std::uint8_t>(count));
}

void BinaryWriter::writeField(std::uint8_t number, const StoreValue& value) {
    writeByte(number);
    writeValue(value);
}

void BinaryWriter::writeField(std::uint8_t number, const StoreLinkList& links) {
    writeByte(number);
    writeByte(ValueTag::linkList);
    writeLinkList(links);
}

void BinaryWriter::writeValue(const StoreValue& value) {
    writeValue(value, 0);
}

void BinaryWriter::writeValue(const StoreValue& value, int depth) {
    // The outermost value has depth 0 and 64 still passes, the same limit as on the reading side.
    if (depth > maxWriteDepth) {
        throw StoreError(QStringLiteral("Value is nested too deeply."));
    }
    switch (value.kind()) {
    case StoreValue::Kind::null:
        writeByte(ValueTag::null);
        return;
    case StoreValue::Kind::integer:
        writeByte(ValueTag::integer);
        writeIntegerAsDouble(value.toInteger());
        return;
    case StoreValue::Kind::floating:
        writeByte(ValueTag::floating);
        writeDouble(value.toDouble());
        return;
    case StoreValue::Kind::flag:
        writeByte(ValueTag::flag);
        writeByte(value.toBool() ? 1 : 0);
        return;
    case StoreValue::Kind::text:
        writeByte(ValueTag::text);
        writeText(value.toText());
        return;
    case StoreValue::Kind::list: {
        const auto& list = value.toList();
        writeByte(ValueTag::list);
        writeUint32(static_cast<std::uint32_t>(list.size()));
        for (const auto& element : list) {
            writeValue(element, depth + 1);
        }
        return;
    }
    case StoreValue::Kind::map: {
        const auto& map = value.toMap();
        writeByte(ValueTag::map);
        writeUint32(static_cast<std::uint32_t>(map.size()));
        for (const auto& [key, element] : map) {
            writeText(key);
            writeValue(element, depth + 1);
        }
        return;
    }
    case StoreValue::Kind::dateTime: {
        const auto time = value.toDateTime();
        writeByte(ValueTag::dateTime);
        writeIntegerAsDouble(time.millisecondsSinceEpoch);
        writeByte(time.isUtc ? 1 : 0);
        return;
    }
    case StoreValue::Kind::linkList:
        writeByte(ValueTag::linkList);
        writeLinkList(value.toLinkList());
        return;
    case StoreValue::Kind::record: {
        const AnyRecordAdapter* adapter = _adapters.byType(value.recordType());
        if (adapter == nullptr) {
            throw StoreError(QStringLiteral("No adapter is registered for this record type."));
        }
        // Reading subtracts firstRecord again to find the adapter, so a record type must keep its
        // type id for as long as bytes written with it are to be read.
        writeByte(static_cast<std::uint8_t>(ValueTag::firstRecord + adapter->typeId()));
        adapter->writeValue(*this, value);
        return;
    }
    }
}

void BinaryWriter::writeLinkList(const StoreLinkList& links) {
    const QByteArray name = links.boxName.toUtf8();
    if (name.size() > 255) {
        throw StoreError(QStringLiteral("A linked box name is longer than 255 bytes."));
    }
    writeUint32(static_cast<std::uint32_t>(links.keys.size()));
    writeByte(static_cast<std::uint8_t>(name.size()));
    _bytes.append(name);
    // A chat's links run into the thousands and are written with every message: each run of
    // integer keys goes into the buffer in one piece instead of byte by byte.
    const auto& keys = links.keys;
    std::size_t i = 0;
    while (i < keys.size()) {
        // Each round writes a run of integer keys, possibly empty, and then at most one text key,
        // which keeps the order. Keys 1, 2, "a", 3 take two rounds: 1, 2 and "a", then 3.
        std::size_t end = i;
        while (end < keys.size() && keys[end].isInteger()) {
            ++end;
        }
        if (end > i) {
            // The start is kept as an index because resize() may move the buffer, so the pointer
            // is taken only afterwards. An integer key needs 5 bytes: one for its kind, four for
            // the number.
            const qsizetype at = _bytes.size();
            _bytes.resize(at + static_cast<qsizetype>(5 * (end - i)));
            char* out = _bytes.data() + at;
            for (; i < end; ++i) {
                const std::int64_t key = keys[i].integer();
                // Must precede the cast, which would silently drop the high bits of a larger key.
                // The dereference relies on problem() giving a text for every key refused here.
                if (key < 0 || key > StoreKey::maxIntegerKey) {
                    throw StoreError(*keys[i].problem());
                }
                const auto integer = static_cast<std::uint32_t>(key);
                out[0] = 0;
                for (int b = 0; b < 4; ++b) {
                    out[1 + b] = static_cast<char>((integer >> (8 * b)) & 0xFF);
                }
                out += 5;
            }
        }
        if (i < keys.size()) {
            writeKey(keys[i]);
            ++i;
        }
    }
}

void BinaryWriter::writeKey(const StoreKey& key) {
    if (const auto problem = key.problem()) {
        throw StoreError(*problem);
    }
    // These five bytes must stay the same as those writeLinkList() builds by hand for its runs.
    if (key.isInteger()) {
        writeByte(0);
        writeUint32(static_cast<std::uint32_t>(key.integer()));
        return;
    }
    const QByteArray utf8 = key.text().toUtf8();
    writeByte(1);
    // The length has a single byte, so this relies on problem() having refused text of more than
    // 255 UTF-8 bytes.
    writeByte(static_cast<std::uint8_t>(utf8.size()));
    _bytes.append(utf8);
}

} // namespace platform
