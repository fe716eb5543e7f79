/*
 * Converts a transfer's key and its file description to and from JSON, and creates the random hash
 * that tells transfers apart. FileTarget::fromJson works from the outside in: it checks its own
 * fields and hands the nested "file" object to PickedFile::fromJson, and the first bad value ends
 * the decoding with an exception. Two exception types can come out, because the direction text
 * reports its errors as std::invalid_argument while the other fields use
 * platform::JsonDecodeError.
 */
#include "talvano/models/file_target.h"

#include "platform/json/json_decode_error.h"

#include <QHash>
#include <QRandomGenerator>

#include <stdexcept>

namespace talvano {

namespace {

// Folds an absent key and an explicit null into nullptr, so callers handle one "no value" case.
// The pointer refers into json and must not outlive it.
const platform::Json* member(const platform::Json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> optionalText(const platform::Json& json, const char* record, const char* key) {
    const platform::Json* value = member(json, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw platform::JsonDecodeError(record, key, "must be a string");
    }
    return value->get<QString>();
}

// A missing or null value gives the same message as one of the wrong type. An empty string counts
// as present.
QString requiredText(const platform::Json& json, const char* record, const char* key) {
    auto text = optionalText(json, record, key);
    if (!text) {
        throw platform::JsonDecodeError(record, key, "must be a string");
    }
    return *text;
}

} // namespace

platform::Json PickedFile::toJson() const {
    platform::Json json = platform::Json::object();
    json["name"] = name;
    json["path"] = path ? platform::Json(*path) : platform::Json();
    if (bytes) {
        platform::Json list = platform::Json::array();
        // Going through unsigned char keeps each number in 0 to 255: the byte 0xFF is written as
        // 255, where a signed char would give -1, which fromJson rejects.
        for (const char byte : *bytes) {
            list.push_back(static_cast<int>(static_cast<unsigned char>(byte)));
        }
        json["bytes"] = std::move(list);
    } else {
        json["bytes"] = nullptr;
    }
    json["size"] = size;
    json["identifier"] = identifier ? platform::Json(*identifier) : platform::Json();
    return json;
}

PickedFile PickedFile::fromJson(const platform::Json& json) {
    // This name appears in error messages and differs from the struct's own; description() uses it
    // too.
    constexpr const char* record = "PlatformFile";
    if (!json.is_object()) {
        throw platform::JsonDecodeError(record, "", "must be an object");
    }
    PickedFile file;
    file.name = requiredText(json, record, "name");
    file.path = optionalText(json, record, "path");
    if (const platform::Json* bytes = member(json, "bytes")) {
        if (!bytes->is_array()) {
            throw platform::JsonDecodeError(record, "bytes", "must be a byte list");
        }
        QByteArray data;
        for (const auto& byte : *bytes) {
            // The range is tested on 64 bits before narrowing. 256 is refused here, whereas a
            // direct cast to char would turn it into 0. One bad element rejects the entire list.
            if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 || byte.get<std::int64_t>() > 255) {
                throw platform::JsonDecodeError(record, "bytes", "must be a byte list");
            }
            data.append(static_cast<char>(byte.get<int>()));
        }
        file.bytes = std::move(data);
    }
    const platform::Json* size = member(json, "size");
    if (size == nullptr || !size->is_number_integer()) {
        throw platform::JsonDecodeError(record, "size", "must be an integer");
    }
    file.size = size->get<std::int64_t>();
    file.identifier = optionalText(json, record, "identifier");
    return file;
}

// Leaves out the bytes and the identifier; a missing path is printed as null.
QString PickedFile::description() const {
    return QStringLiteral("PlatformFile(name: %1, path: %2, size: %3)")
        .arg(name, path.value_or(QStringLiteral("null")))
        .arg(size);
}

QString fileTransferTypeText(FileTransferType type) {
    return type == FileTransferType::recieve ? QStringLiteral("recieve") : QStringLiteral("send");
}

// The match is exact and case-sensitive, so "Send" is refused. No text at all gets a message of
// its own, apart from the one for an unsupported text.
FileTransferType fileTransferTypeFromText(const std::optional<QString>& text) {
    if (!text) {
        throw std::invalid_argument("A value must be provided. Supported values: recieve, send");
    }
    if (*text == QLatin1String("recieve")) {
        return FileTransferType::recieve;
    }
    if (*text == QLatin1String("send")) {
        return FileTransferType::send;
    }
    throw std::invalid_argument("`" + text->toStdString() +
                                "` is not one of the supported values: recieve, send");
}

platform::Json FileTarget::toJson() const {
    platform::Json json = platform::Json::object();
    json["toId"] = toId;
    json["file"] = file.toJson();
    json["transferType"] = fileTransferTypeText(transferType);
    json["md5"] = md5;
    return json;
}

FileTarget FileTarget::fromJson(const platform::Json& json) {
    constexpr const char* record = "FileTarget";
    if (!json.is_object()) {
        throw platform::JsonDecodeError(record, "", "must be an object");
    }
    FileTarget target;
    target.toId = requiredText(json, record, "toId");
    const platform::Json* file = member(json, "file");
    if (file == nullptr || !file->is_object()) {
        throw platform::JsonDecodeError(record, "file", "must be an object");
    }
    target.file = PickedFile::fromJson(*file);
    // Three cases are kept apart: a non-string is reported with its JSON form, so 5 gives "`5` is
    // not one of the supported values"; an absent or null value is passed on as nullopt and fails
    // with "A value must be provided"; a string is looked up by name.
    const platform::Json* type = member(json, "transferType");
    if (type != nullptr && !type->is_string()) {
        throw std::invalid_argument("`" + type->dump() +
                                    "` is not one of the supported values: recieve, send");
    }
    target.transferType =
        fileTransferTypeFromText(type ? std::optional<QString>(type->get<QString>()) : std::nullopt);
    target.md5 = requiredText(json, record, "md5");
    return target;
}

QString FileTarget::toString() const {
    return QStringLiteral("FileTarget ") + fileTransferTypeText(transferType) + QStringLiteral(" -> ") +
           toId + QStringLiteral(" [") + file.description() + QStringLiteral("], md5 ") + md5;
}

// Hashes the same fields that operator== compares. The file must stay out: two equal targets may
// carry different file descriptions, and they still have to produce the same hash for QHash and
// QSet lookups to work.
std::size_t qHash(const FileTarget& target, std::size_t seed) {
    return qHashMulti(seed, target.md5, target.toId, static_cast<int>(target.transferType));
}

QString newTransferHash() {
    // Four 32-bit words make 16 bytes, and toHex writes two lower-case digits for each, giving 32
    // characters. QRandomGenerator::system() draws from the operating system's generator instead
    // of a seeded sequence.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

} // namespace talvano
