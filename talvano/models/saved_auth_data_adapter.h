#pragma once

#include "platform/store/record_adapter.h"
#include "talvano/models/saved_auth_data.h"

namespace talvano {

// Stored form of a SavedAuthData: the field count 6, then (field index, value) for username
// (0), domain (1), password (2), used (3), lastUsed (4) and proxy (5). Absent or null: used 0,
// lastUsed false, proxy none. The key is the box's, not part of the bytes.
class SavedAuthDataAdapter final : public platform::RecordAdapter<SavedAuthData> {
public:
    static constexpr std::uint8_t typeIdValue = 3;

    std::uint8_t typeId() const override { return typeIdValue; }
    SavedAuthData read(platform::BinaryReader& reader) const override;
    void write(platform::BinaryWriter& writer, const SavedAuthData& record) const override;
};

} // namespace talvano
