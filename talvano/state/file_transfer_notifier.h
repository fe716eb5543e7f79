#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/async/timer.h"
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/file_target.h"
#include "talvano/models/file_transfer_status.h"
#include "talvano/state/file_transfer_message.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace talvano {

// How long a transfer waits on the network before it gives up.
struct FileTransferTimeouts {
    // The relay accepting the connection.
    std::chrono::milliseconds connect{15000};
    // Once connected: the relay's "read", the next bytes, or the relay taking what was sent.
    std::chrono::milliseconds idle{30000};

    bool operator==(const FileTransferTimeouts&) const = default;
};

inline const platform::StateProvider<FileTransferTimeouts> fileTransferTimeoutsProvider{
    "fileTransferTimeoutsProvider", [](platform::Ref&) { return FileTransferTimeouts{}; }};

// A partial file of a receive: hidden, short whatever the file's name, so that every legal
// name can be received. Also matches the longer form earlier versions wrote.
bool isPartialFileName(const QString& name);
// Removes the partial files of `folder` that no receive has written for `age`: left behind by
// a program that was killed mid-receive.
void removeStalePartialFiles(const QString& folder, std::chrono::milliseconds age);
// `name` in `folder`, or "name (1).ext", "name (2).ext", ... when that is taken.
QString freeFilePath(const QString& folder, const QString& name);

// One transfer in the main window: its negotiation with the peer in SIP text messages and
// its bytes through the relay. Made at the first read of its key and kept for the window's life.
class FileTransferNotifier : public platform::StateNotifier<FileTransferStatus> {
public:
    // Progress reaches the window at most this often.
    static constexpr int progressPushMs = 50;
    // The sending side's read size; one chunk at a time is on its way.
    static constexpr qint64 chunkSize = 256 * 1024;

    FileTransferNotifier(platform::Ref& ref, FileTarget key);
    ~FileTransferNotifier() override;

    const FileTarget& key() const { return _key; }
    QString toString() const;
    // The file as written on the receiving side once complete; none before.
    const std::optional<QString>& writtenPath() const { return _writtenPath; }
    // Receiving side: the folder the user approved the file into (the one the window showed),
    // and whether a file of that name was there then (the window warned it would be replaced).
    void setReceiveFolder(const QString& folder, bool replaceExisting);
    // Whether the transfer is over (finished, declined or failed).
    bool isFinal() const;

    QCoro::Task<void> startSipNegotiation();
    QCoro::Task<void> processFileTransferMessage(FileTransferMessage message);
    void decline(bool tellPeer);
    // Throws std::logic_error in transferring and connectingToProxy; sends nothing then.
    void sendFileTransferMessage(std::optional<QString> messageTypeManual = std::nullopt);
    // sendRoad: the window of a new send (resizable, its own size); else 800 x 350 fixed.
    QCoro::Task<void> showWindow(bool sendRoad = false);
    QCoro::Task<void> notify();
    bool isWindowActive() const;

    // The relay exchange.
    QCoro::Task<void> startProxyNegotiation();
    void startTcpReceiving();
    void startTcpTransmitting();
    void writeBytesToFile(const QByteArray& chunk);
    void updatePercents(std::int64_t count);
    void finish(bool sendMessage);
    // tellPeer: the other side is told with "decline", since it cannot see this side give up.
    void error(std::optional<QString> text, bool tellPeer = true);
    void reset();
    void clearSockets();

private:
    void change(const std::function<void(FileTransferStatus&)>& edit, bool push);
    void pushProgress();
    void onReadyRead();
    void onControlWord(const QByteArray& word);
    void onSocketGone();
    void sendNextChunk();
    void armIdle();
    void onIdle();
    void stopTimers();
    void peerGone();
    void closeInput();
    void dropPartialFile();
    platform::Logger& log() const { return _ref.logger(); }
    void logStep(const QString& step) const;
    QString domainName() const;

    platform::Ref& _ref;
    const FileTarget _key;
    std::int64_t _counter = 0;
    QPointer<QTcpSocket> _socket;
    platform::Timer _connectTimer;
    platform::Timer _idleTimer;
    QElapsedTimer _lastActivity;
    QByteArray _control; // control words after the file's data
    // Receiving side: the partial file, renamed into place when complete.
    std::unique_ptr<QTemporaryFile> _output;
    QString _outputTarget;
    std::optional<QString> _receiveFolder;
    bool _replaceExisting = false;
    std::optional<QString> _writtenPath;
    // Sending side.
    std::unique_ptr<QFile> _input;
    bool _sending = false;
    bool _stopRequested = false;
    QTimer _progressTimer;
    QElapsedTimer _lastPush;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// One state machine per transfer key, made at its first read, whatever the manager's set holds.
extern const platform::NotifierProviderFamily<FileTransferNotifier, FileTarget> fileTransferProvider;

} // namespace talvano
