/*
 * Converts a SavedAuthData to and from the store's numbered fields. Writing emits a count and then
 * number and value pairs; reading loads the fields first and looks each one up by its number,
 * leaving the member's default where a value is null. The record's key is not touched here.
 */
#include "talvano/models/saved_auth_data_adapter.h"

#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"

namespace talvano {

namespace {

// These numbers are part of the stored bytes, so changing one would make existing records load
// into the wrong members.
enum SavedField : std::uint8_t {
    usernameField = 0,
    domainField = 1,
    passwordField = 2,
    usedField = 3,
    lastUsedField = 4,
    proxyField = 5
};

QString textOf(const platform::StoreFields& fields, std::uint8_t number) {
    const platform::StoreValue& value = fields.value(number);
    return value.isNull() ? QString() : value.toText();
}

} // namespace

SavedAuthData SavedAuthDataAdapter::read(platform::BinaryReader& reader) const {
    const platform::StoreFields fields = reader.readFields();
    SavedAuthData record;
    record.username = textOf(fields, usernameField);
    record.domain = textOf(fields, domainField);
    record.password = textOf(fields, passwordField);
    if (const auto& used = fields.value(usedField); !used.isNull()) {
        record.used = used.toInteger();
    }
    if (const auto& lastUsed = fields.value(lastUsedField); !lastUsed.isNull()) {
        record.lastUsed = lastUsed.toBool();
    }
    if (const auto& proxy = fields.value(proxyField); !proxy.isNull()) {
        record.proxy = proxy.toText();
    }
    return record;
}

void SavedAuthDataAdapter::write(platform::BinaryWriter& writer, const SavedAuthData& record) const {
    // Has to equal the number of writeField calls that follow.
    writer.writeFieldCount(6);
    writer.writeField(usernameField, record.username);
    writer.writeField(domainField, record.domain);
    writer.writeField(passwordField, record.password);
    writer.writeField(usedField, static_cast<long long>(record.used));
    writer.writeField(lastUsedField, record.lastUsed);
    // A missing proxy is written as null instead of skipped, which keeps the count at 6.
    writer.writeField(proxyField,
                      record.proxy ? platform::StoreValue(*record.proxy) : platform::StoreValue());
}

} // namespace talvano
