/*
 * Stores a Design as one byte; designFromStoredByte must undo designToStoredByte for a saved
 * design to come back unchanged.
 */
#include "talvano/models/design_adapter.h"

#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"

namespace talvano {

Design DesignAdapter::read(platform::BinaryReader& reader) const {
    return designFromStoredByte(reader.readByte());
}

void DesignAdapter::write(platform::BinaryWriter& writer, const Design& design) const {
    writer.writeByte(designToStoredByte(design));
}

} // namespace talvano
