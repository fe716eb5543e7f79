#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/windows/window_hub.h"
#include "talvano/models/file_target.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace talvano {

enum class FileTransferState { transferred, transferring, connectingToProxy, approving, declined, error };

QString fileTransferStateText(FileTransferState state);
// Throws std::invalid_argument naming the six states for a text that is none of them.
FileTransferState fileTransferStateFromText(const QString& text);

// The window calls of a transfer window; each name is its method name.
enum class CommunicationMethods {
    fileTransferApprove,
    fileTransferDecline,
    fileTransferShowFolder,
    fileTransferRepeat,
    fileTransferOpenFile
};
QString communicationMethodName(CommunicationMethods method);

// The progress of one transfer.
struct FileTransferStatus {
    double percents = 0;
    std::int64_t currentBytes = 0;
    std::optional<QString> fileTransferError;
    FileTransferState transferState = FileTransferState::approving;
    // The transfer's window while the main window knows one; never in JSON.
    std::optional<platform::WindowId> windowController;

    bool operator==(const FileTransferStatus&) const = default;

    // {"percents", "currentBytes", "fileTransferError", "transferState"}.
    platform::Json toJson() const;
    // Missing values take their defaults; throws platform::JsonDecodeError for a wrong type and
    // std::invalid_argument for an unknown state.
    static FileTransferStatus fromJson(const platform::Json& json);
    QString toString() const;
};

// The relay endpoint.
struct FileTcpTarget {
    QString host;
    int port = 0;
    bool operator==(const FileTcpTarget&) const = default;
};

// "host:port", with or without angle brackets; none for any other form. Throws
// std::invalid_argument for a port that is not a decimal number or not a TCP port.
std::optional<FileTcpTarget> fileTcpTargetFromProxy(const std::optional<QString>& applicationProxy);

// Every transfer known since the manager was made, in insertion order, and the relay.
struct FileTransferManagerStatus {
    std::vector<FileTarget> transfers;
    std::optional<FileTcpTarget> target;
    bool operator==(const FileTransferManagerStatus&) const = default;
};

} // namespace talvano
