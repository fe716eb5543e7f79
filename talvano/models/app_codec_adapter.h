#pragma once

#include "platform/store/record_adapter.h"
#include "talvano/models/app_codec.h"

namespace talvano {

// Stored form of an AppCodec: the field count 4, then (field index, typed value) for
// id (0), details (1), prio (2) and newPosition (3). Unknown indexes are skipped; a
// missing one fails the read.
class AppCodecAdapter final : public platform::RecordAdapter<AppCodec> {
public:
    static constexpr std::uint8_t typeIdValue = 1;

    std::uint8_t typeId() const override { return typeIdValue; }
    AppCodec read(platform::BinaryReader& reader) const override;
    void write(platform::BinaryWriter& writer, const AppCodec& codec) const override;
};

} // namespace talvano
