/*
 * Converts a codec to and from numbered store fields. Both directions share one set of field
 * numbers, so changing or reusing a number would misread records that are already stored.
 */
#include "talvano/models/app_codec_adapter.h"

#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"
#include "platform/store/store_error.h"

#include <limits>

namespace talvano {

namespace {

enum Field : std::uint8_t { idField = 0, detailsField = 1, prioField = 2, positionField = 3 };

int intField(const platform::StoreFields& fields, std::uint8_t number) {
    const std::int64_t value = fields.required(number).toInteger();
    // The store gives 64-bit integers. Checking the range before the cast makes a value such as
    // 2147483648 fail the read instead of turning into a different int.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw platform::StoreError(QStringLiteral("codec field %1 is out of range").arg(number));
    }
    return static_cast<int>(value);
}

} // namespace

AppCodec AppCodecAdapter::read(platform::BinaryReader& reader) const {
    const platform::StoreFields fields = reader.readFields();
    AppCodec codec;
    codec.id = fields.required(idField).toText();
    codec.details = fields.required(detailsField).toText();
    codec.prio = intField(fields, prioField);
    codec.newPosition = intField(fields, positionField);
    return codec;
}

void AppCodecAdapter::write(platform::BinaryWriter& writer, const AppCodec& codec) const {
    // Must equal the number of writeField calls below; a new field needs both changed.
    writer.writeFieldCount(4);
    writer.writeField(idField, codec.id);
    writer.writeField(detailsField, codec.details);
    writer.writeField(prioField, codec.prio);
    writer.writeField(positionField, codec.newPosition);
}

} // namespace talvano
