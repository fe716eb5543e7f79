#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace talvano {

// The file of a transfer, as a file picker describes it.
struct PickedFile {
    QString name;                    // without folder
    std::optional<QString> path;     // the local file on the sending side; none while receiving
    std::optional<QByteArray> bytes; // never read by the transfer
    std::int64_t size = 0;
    std::optional<QString> identifier;

    bool operator==(const PickedFile&) const = default;

    platform::Json toJson() const;
    // Throws platform::JsonDecodeError for a value of the wrong type.
    static PickedFile fromJson(const platform::Json& json);
    QString description() const;
};

// "recieve" is how the wire and the JSON spell the receiving side.
enum class FileTransferType { recieve, send };

QString fileTransferTypeText(FileTransferType type);
// Throws std::invalid_argument with the message of an unsupported value.
FileTransferType fileTransferTypeFromText(const std::optional<QString>& text);

// The key of one transfer: equal when peer, hash and direction are.
struct FileTarget {
    QString toId; // the peer's SIP login
    PickedFile file;
    FileTransferType transferType = FileTransferType::send;
    QString md5; // the transfer hash, 32 lower-case hex characters

    bool operator==(const FileTarget& other) const {
        return md5 == other.md5 && toId == other.toId && transferType == other.transferType;
    }
    bool operator<(const FileTarget& other) const {
        if (md5 != other.md5) {
            return md5 < other.md5;
        }
        if (toId != other.toId) {
            return toId < other.toId;
        }
        return transferType < other.transferType;
    }

    // {"toId", "file", "transferType", "md5"}.
    platform::Json toJson() const;
    // Throws platform::JsonDecodeError or std::invalid_argument (the direction).
    static FileTarget fromJson(const platform::Json& json);
    QString toString() const;
};

std::size_t qHash(const FileTarget& target, std::size_t seed = 0);

// A fresh secure-random transfer hash: 128 bits as 32 lower-case hex characters. A digest of
// name and size would be guessable and shared by every same-named file of that size.
QString newTransferHash();

} // namespace talvano
