/*
 * Translates transfer progress, its states and the window call names to and from text, and parses
 * the relay endpoint. A single table serves both directions of the state conversion, so toJson and
 * fromJson agree on the spelling. The window id shows up in toString but not in JSON, so a status
 * read back has none. Unknown state names and bad ports throw std::invalid_argument, while wrong
 * JSON types throw platform::JsonDecodeError.
 */
#include "talvano/models/file_transfer_status.h"

#include "platform/json/json_decode_error.h"

#include <QStringList>

#include <array>
#include <stdexcept>

namespace talvano {

namespace {

// A new state needs a row here and a larger array size. Without its row it would be written as
// "approving" and could not be read back.
constexpr std::array<std::pair<FileTransferState, const char*>, 6> stateNames{{
    {FileTransferState::transferred, "transferred"},
    {FileTransferState::transferring, "transferring"},
    {FileTransferState::connectingToProxy, "connectingToProxy"},
    {FileTransferState::approving, "approving"},
    {FileTransferState::declined, "declined"},
    {FileTransferState::error, "error"},
}};

// Keeps a floating-point look for whole values: 50 becomes "50.0", while 12.5 stays as it is and
// 1e+20 already shows an exponent. Seventeen significant digits are enough to restore any double
// exactly, at the price of output such as 0.10000000000000001 for 0.1.
QString decimalText(double value) {
    QString text = QString::number(value, 'g', 17);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace

QString fileTransferStateText(FileTransferState state) {
    for (const auto& [member, name] : stateNames) {
        if (member == state) {
            return QString::fromLatin1(name);
        }
    }
    // Reached only for a value outside the table; the text is that of the default state.
    return QStringLiteral("approving");
}

FileTransferState fileTransferStateFromText(const QString& text) {
    for (const auto& [member, name] : stateNames) {
        if (text == QLatin1String(name)) {
            return member;
        }
    }
    throw std::invalid_argument("`" + text.toStdString() +
                                "` is not one of the supported values: transferred, transferring, "
                                "connectingToProxy, approving, declined, error");
}

QString communicationMethodName(CommunicationMethods method) {
    // There is no default label, so a compiler can warn when an enumerator is added without a
    // case. A value outside the enumeration yields an empty string.
    switch (method) {
    case CommunicationMethods::fileTransferApprove:
        return QStringLiteral("fileTransferApprove");
    case CommunicationMethods::fileTransferDecline:
        return QStringLiteral("fileTransferDecline");
    case CommunicationMethods::fileTransferShowFolder:
        return QStringLiteral("fileTransferShowFolder");
    case CommunicationMethods::fileTransferRepeat:
        return QStringLiteral("fileTransferRepeat");
    case CommunicationMethods::fileTransferOpenFile:
        return QStringLiteral("fileTransferOpenFile");
    }
    return {};
}

platform::Json FileTransferStatus::toJson() const {
    platform::Json json = platform::Json::object();
    json["percents"] = percents;
    json["currentBytes"] = currentBytes;
    json["fileTransferError"] = fileTransferError ? platform::Json(*fileTransferError) : platform::Json();
    json["transferState"] = fileTransferStateText(transferState);
    return json;
}

FileTransferStatus FileTransferStatus::fromJson(const platform::Json& json) {
    constexpr const char* record = "FileTransferStatus";
    if (!json.is_object()) {
        throw platform::JsonDecodeError(record, "", "must be an object");
    }
    FileTransferStatus status;
    // Absent and null look alike to the checks below, and either one leaves the field at its
    // default. An empty object therefore decodes to 0 percent, 0 bytes, no error text and the
    // approving state.
    auto member = [&](const char* key) -> const platform::Json* {
        const auto it = json.find(key);
        return it == json.end() || it->is_null() ? nullptr : &*it;
    };
    if (const auto* percents = member("percents")) {
        // Integers are accepted as well, so 50 is read as 50.0. The value is not limited to 0 to
        // 100.
        if (!percents->is_number()) {
            throw platform::JsonDecodeError(record, "percents", "must be a number");
        }
        status.percents = percents->get<double>();
    }
    if (const auto* bytes = member("currentBytes")) {
        if (!bytes->is_number_integer()) {
            throw platform::JsonDecodeError(record, "currentBytes", "must be an integer");
        }
        status.currentBytes = bytes->get<std::int64_t>();
    }
    if (const auto* error = member("fileTransferError")) {
        if (!error->is_string()) {
            throw platform::JsonDecodeError(record, "fileTransferError", "must be a string");
        }
        status.fileTransferError = error->get<QString>();
    }
    if (const auto* state = member("transferState")) {
        if (!state->is_string()) {
            throw platform::JsonDecodeError(record, "transferState", "must be a string");
        }
        status.transferState = fileTransferStateFromText(state->get<QString>());
    }
    return status;
}

QString FileTransferStatus::toString() const {
    return QStringLiteral("FileTransferStatus(percents: ") + decimalText(percents) +
           QStringLiteral(", currentBytes: ") + QString::number(currentBytes) +
           QStringLiteral(", fileTransferError: ") + fileTransferError.value_or(QStringLiteral("null")) +
           QStringLiteral(", transferState: FileTransferState.") + fileTransferStateText(transferState) +
           QStringLiteral(", windowController: ") +
           (windowController ? QStringLiteral("WindowController(%1)").arg(*windowController)
                             : QStringLiteral("null")) +
           QStringLiteral(")");
}

// For "<relay:5070>" the brackets are removed, the split gives "relay" and "5070", and the result
// is host relay with port 5070. "relay" alone gives one part and a text with two colons gives
// three, so both return nullopt. Once there are exactly two parts, a bad port throws instead.
std::optional<FileTcpTarget> fileTcpTargetFromProxy(const std::optional<QString>& applicationProxy) {
    if (!applicationProxy) {
        return std::nullopt;
    }
    QString text = *applicationProxy;
    text.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool ok = false;
    // An empty port, as in "relay:", and a number too large for int both clear ok.
    const int port = parts[1].toInt(&ok, 10);
    if (!ok) {
        throw std::invalid_argument("FormatException: the relay port is not a decimal number");
    }
    // A port cut down to 16 bits would reach some other service.
    if (port < 0 || port > 65535) {
        throw std::invalid_argument("RangeException: the relay port is not between 0 and 65535");
    }
    return FileTcpTarget{parts[0], port};
}

} // namespace talvano
