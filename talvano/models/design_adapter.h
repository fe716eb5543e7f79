#pragma once

#include "platform/store/record_adapter.h"
#include "talvano/styles/design.h"

namespace talvano {

// Stored form of a Design: one byte, 0 for velmor and 1 for korvel; any byte but 0
// reads back as korvel.
class DesignAdapter final : public platform::RecordAdapter<Design> {
public:
    static constexpr std::uint8_t typeIdValue = 2;

    std::uint8_t typeId() const override { return typeIdValue; }
    Design read(platform::BinaryReader& reader) const override;
    void write(platform::BinaryWriter& writer, const Design& design) const override;
};

} // namespace talvano
