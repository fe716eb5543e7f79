#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace talvano {

// The negotiation document of a transfer: <message><type/><name/><size/><hash/><offset/></message>.
struct FileTransferMessage {
    std::optional<QString> type;
    std::optional<QString> name;
    std::optional<QString> size;
    std::optional<QString> hash; // the transfer hash and the writer's mark: "1" sender, "0" receiver

    // No declaration, no indentation, XML text escaped; "offset" is always "0".
    static QString write(const QString& type, const QString& name, std::int64_t size,
                         const QString& hashWithMark);
    // The text of the root's first child of each name. Throws std::invalid_argument for a
    // document that is not well-formed.
    static FileTransferMessage parse(const QString& xml);
};

// The last path segment of a name a peer sent, backslashes read as separators; none for a
// name that may not become a file here ("", ".", "..", control characters, over 255 bytes).
std::optional<QString> safeIncomingFileName(const QString& sent);

// A size a peer sent: a decimal count of bytes, 0 or more; none for anything else.
std::optional<std::int64_t> incomingFileSize(const QString& text);

} // namespace talvano
