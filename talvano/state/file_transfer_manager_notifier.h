#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/windows/window_method_call.h"
#include "talvano/models/file_target.h"
#include "talvano/models/file_transfer_status.h"
#include "talvano/state/app_state_services.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include <QUrl>

namespace talvano {

class FileTransferNotifier;

// False for a name the negotiation could not carry as it is shown: control characters would be
// dropped or changed on the way, so the peer would get another name.
inline bool isSendableFileName(const QString& name) {
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar(0x7f)) {
            return false;
        }
    }
    return true;
}

// Every transfer of the main window: sends started from a contact row, requests from peers
// and the calls of the transfer windows meet here. Transfers that are over and have no window
// are dropped once more than a few of them are kept, so that a peer cannot fill memory.
class FileTransferManagerNotifier : public platform::StateNotifier<FileTransferManagerStatus> {
public:
    // Finished, declined and failed transfers kept for late messages about them.
    static constexpr std::size_t keptFinished = 16;
    // Requests of one peer still waiting for the user; a further one is declined at once.
    static constexpr std::size_t pendingPerPeer = 4;

    explicit FileTransferManagerNotifier(platform::Ref& ref);
    ~FileTransferManagerNotifier() override;

    // The contact row's way in: false, with nothing started, while a transfer window is open
    // (the row then tells the user "only one at a time"); else the send of the file at `path`
    // to the domain user with SIP login `login` starts. Throws std::invalid_argument for a
    // path that is no readable file, a file name the peer would not get as it is shown (control
    // characters) or a login that could break the SIP request.
    QCoro::Task<bool> sendFile(QString login, QString path);

    QCoro::Task<void> newFileForTransfer(PickedFile file, QString toId);
    QCoro::Task<void> incomingTransferMessage(QString peer, QString text);
    std::optional<FileTarget> findFileTarget(const QString& toId, const QString& md5,
                                             FileTransferType transferType) const;
    QCoro::Task<bool> canShowSingleFileTransferWindow();
    // The same answer at once, for the contact row that asks before it opens the file picker.
    bool noTransferWindowOpen();
    // Throws for an argument that is not a FileTarget JSON text.
    QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call);

    // The session ends (sign-out, another user): every open transfer window closes, and a
    // transfer that is still under way is cancelled first, as its window's Cancel does.
    void closeTransferWindows();

    FileTransferNotifier& transfer(const FileTarget& key);
    // The relay endpoint of the session now: the registration fills in the application proxy
    // of the session it already holds, without announcing a new one.
    std::optional<FileTcpTarget> currentTarget();

private:
    void addTransfer(const FileTarget& key);
    void dropFinished();
    std::size_t pendingFrom(const QString& peer);
    void updateTarget(const std::shared_ptr<AuthorizationData>& session);

    platform::Ref& _ref;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The app-wide state's way into the manager.
class FileTransferManagerService final : public FileTransferService {
public:
    explicit FileTransferManagerService(platform::Ref& ref) : _ref(ref) {}
    void incomingTransferMessage(const QString& peer, const QString& body) override;
    QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call) override;
    void closeWindows() override;

private:
    platform::Ref& _ref;
};

extern const platform::NotifierProvider<FileTransferManagerNotifier> fileTransferManagerProvider;

} // namespace talvano
