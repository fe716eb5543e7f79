/*
 * Keeps the list of file transfers and passes peers' messages and window calls on to the right
 * one. A transfer is a FileTarget key in the status plus the notifier that fileTransferProvider
 * holds for that key. Outgoing files enter through sendFile, requests of peers through
 * incomingTransferMessage, and both list the key before they use its notifier, so later messages
 * can be matched by peer, hash and direction. handleMethodCallback carries out what the user chose
 * in a transfer window. The service class at the end only forwards to the one manager.
 */
#include "talvano/state/file_transfer_manager_notifier.h"

#include "platform/async/spawn.h"
#include "platform/json/json_text.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/desktop_services.h"
#include "talvano/state/file_transfer_notifier.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/window_link_provider.h"

#include <QFileInfo>

#include <stdexcept>

namespace talvano {

namespace {

// A file or folder goes to the desktop's own opener, as the settings' folders do.
void openWithDesktop(platform::Ref& ref, const QUrl& url) {
    const DesktopServices desktop = ref.read(desktopServicesProvider);
    // openUrl may be unset; the request is then dropped without a message.
    if (desktop.openUrl) {
        desktop.openUrl(url);
    }
}

} // namespace

const platform::NotifierProvider<FileTransferManagerNotifier> fileTransferManagerProvider{
    "fileTransferManagerProvider",
    [](platform::Ref& ref) { return std::make_unique<FileTransferManagerNotifier>(ref); }};

const platform::NotifierProviderFamily<FileTransferNotifier, FileTarget> fileTransferProvider{
    "fileTransferProvider", [](platform::Ref& ref, const FileTarget& key) {
        return std::make_unique<FileTransferNotifier>(ref, key);
    }};

namespace {

bool isHexToken(const QString& text) {
    if (text.size() != 32) {
        return false;
    }
    // Capital letters are refused too, so a token must be written in 0-9 and a-f only.
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
}

// A login that cannot break the SIP request it goes into.
bool isPlainLogin(const QString& login) {
    if (login.isEmpty()) {
        return false;
    }
    // The login becomes the part before "@" in the SIP destination, so a character that would end
    // or split that address is refused: "alice" passes, "alice@other" does not.
    for (const QChar c : login) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('@') ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char(':')) {
            return false;
        }
    }
    return true;
}

} // namespace

FileTransferManagerNotifier::FileTransferManagerNotifier(platform::Ref& ref)
    : StateNotifier(FileTransferManagerStatus{}), _ref(ref) {
    // Takes the session as it is now; the listener below follows the later ones.
    updateTarget(ref.read(authorizationDataProvider));
    ref.listen(authorizationDataProvider,
               [this](const std::shared_ptr<AuthorizationData>&,
                      const std::shared_ptr<AuthorizationData>& next) { updateTarget(next); });
}

// Coroutines hold their own copy of this shared pointer, so they can still read the flag after the
// manager is gone and stop before they touch a member.
FileTransferManagerNotifier::~FileTransferManagerNotifier() {
    *_alive = false;
}

void FileTransferManagerNotifier::updateTarget(const std::shared_ptr<AuthorizationData>& session) {
    FileTransferManagerStatus next = state();
    try {
        next.target = session ? fileTcpTargetFromProxy(session->applicationProxy) : std::nullopt;
    } catch (const std::exception& e) {
        _ref.logger().error(QStringLiteral("FileTransferManagerNotifier: ") + QString::fromUtf8(e.what()));
        // `next` is a copy of the old status, so the previous target has to be cleared, or
        // transfers would go on using the relay of an earlier proxy value.
        next.target.reset();
    }
    setState(std::move(next));
}

std::optional<FileTcpTarget> FileTransferManagerNotifier::currentTarget() {
    // More than a read: the target is worked out again and stored in the status before it is
    // returned.
    updateTarget(_ref.read(authorizationDataProvider));
    return state().target;
}

FileTransferNotifier& FileTransferManagerNotifier::transfer(const FileTarget& key) {
    return _ref.notifier(fileTransferProvider, key);
}

void FileTransferManagerNotifier::addTransfer(const FileTarget& key) {
    // A key that is already listed keeps its place, so each transfer appears once and the list
    // stays in order of age.
    if (std::find(state().transfers.begin(), state().transfers.end(), key) != state().transfers.end()) {
        return;
    }
    // Old entries go before the new key is added, so the new transfer is not weighed for removal.
    dropFinished();
    // Copied after dropFinished, which may replace the status; an earlier copy would bring the
    // dropped keys back.
    FileTransferManagerStatus next = state();
    next.transfers.push_back(key);
    setState(std::move(next));
}

void FileTransferManagerNotifier::dropFinished() {
    const platform::WindowHub* hub = _ref.read(windowLinkProvider).hub();
    std::vector<FileTarget> finished;
    for (const auto& key : state().transfers) {
        const FileTransferNotifier& one = transfer(key);
        const auto& window = one.state().windowController;
        // A finished transfer with an open window is neither counted nor dropped, because that
        // window can still ask for its state, file or folder. Without a hub no window counts as
        // open.
        if (one.isFinal() && !(window && hub != nullptr && hub->isOpen(*window))) {
            finished.push_back(key);
        }
    }
    // Keys are appended, so the front of `finished` holds the oldest. With 18 finished and
    // keptFinished at 16, the resize below leaves the first 2 to be dropped.
    if (finished.size() <= keptFinished) {
        return;
    }
    // The oldest go; their state machines with them.
    finished.resize(finished.size() - keptFinished);
    FileTransferManagerStatus next = state();
    std::erase_if(next.transfers, [&](const FileTarget& key) {
        return std::find(finished.begin(), finished.end(), key) != finished.end();
    });
    // The keys leave the list before their notifiers are invalidated, so that nobody who walks the
    // list asks for a notifier that has just been dropped.
    setState(std::move(next));
    for (const auto& key : finished) {
        _ref.invalidate(fileTransferProvider(key));
    }
}

std::size_t FileTransferManagerNotifier::pendingFrom(const QString& peer) {
    std::size_t count = 0;
    // Only receives that still wait for the user count. Sends to the same peer, and receives that
    // have gone on to the relay or ended, do not.
    for (const auto& key : state().transfers) {
        if (key.transferType == FileTransferType::recieve && key.toId == peer &&
            transfer(key).state().transferState == FileTransferState::approving) {
            ++count;
        }
    }
    return count;
}

std::optional<FileTarget> FileTransferManagerNotifier::findFileTarget(const QString& toId, const QString& md5,
                                                                      FileTransferType transferType) const {
    // `toId` is the other party in both directions: the recipient of a send, the sender of a
    // receive. Name and size are not compared, since an answer is tied to its transfer by peer,
    // hash and direction alone.
    for (const auto& key : state().transfers) {
        if (key.transferType == transferType && key.toId == toId && key.md5 == md5) {
            return key;
        }
    }
    return std::nullopt;
}

QCoro::Task<bool> FileTransferManagerNotifier::sendFile(QString login, QString path) {
    // The three input checks come before the window question, so bad input throws even while a
    // transfer window is open.
    if (!isPlainLogin(login)) {
        throw std::invalid_argument("file transfer: the login cannot be used as a SIP address");
    }
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        throw std::invalid_argument("file transfer: no readable file at the given path");
    }
    if (!isSendableFileName(info.fileName())) {
        throw std::invalid_argument("file transfer: the file name holds control characters");
    }
    // A local copy, because after the wait the manager may be gone and the member could no longer
    // be read.
    const auto alive = _alive;
    const bool canShow = co_await canShowSingleFileTransferWindow();
    if (!*alive || !canShow) {
        co_return false;
    }
    PickedFile file;
    file.name = info.fileName();
    file.path = info.absoluteFilePath();
    // The size is fixed here. It is announced to the peer and the send counts up to it: bytes
    // added to the file later are not sent, and a file that shrinks ends in an error.
    file.size = info.size();
    co_await newFileForTransfer(std::move(file), std::move(login));
    // True means that the negotiation was started, not that the peer accepted or that the file
    // arrived.
    co_return true;
}

QCoro::Task<void> FileTransferManagerNotifier::newFileForTransfer(PickedFile file, QString toId) {
    // newTransferHash gets no argument, so the md5 field is a token for this transfer and not a
    // digest of the file.
    const FileTarget key{toId, std::move(file), FileTransferType::send, newTransferHash()};
    _ref.logger().info(QStringLiteral("FileTransferManagerNotifier: new transfer request -> ") +
                       key.toString());
    addTransfer(key);
    FileTransferNotifier& one = transfer(key);
    // A QCoro task starts at once and showWindow never waits, so the window id is already in the
    // status when startSipNegotiation pushes its first state.
    platform::spawn(one.showWindow(true), _ref.logger(), QStringLiteral("file transfer window"));
    // Clears progress and error but leaves the window id in place.
    one.reset();
    platform::spawn(one.startSipNegotiation(), _ref.logger(), QStringLiteral("startSipNegotiation"));
    co_return;
}

QCoro::Task<void> FileTransferManagerNotifier::incomingTransferMessage(QString peer, QString text) {
    const FileTransferMessage message = FileTransferMessage::parse(text);
    if (!message.hash || message.hash->isEmpty()) {
        throw std::invalid_argument("file transfer message without a hash");
    }
    // The last character is the writer's mark. A hash text ending in "1" comes from a sender, so
    // the rest of it is looked up among the receives; with another mark it is looked up among the
    // sends.
    const QString hash = message.hash->chopped(1);
    const bool fromSender = message.hash->endsWith(QLatin1Char('1'));
    const auto found =
        findFileTarget(peer, hash, fromSender ? FileTransferType::recieve : FileTransferType::send);
    _ref.logger().info(QStringLiteral("FileTransferManagerNotifier: new transfer message -> ") + text +
                       QStringLiteral(", goes to ") + (found ? found->toString() : QStringLiteral("null")));
    // A repeated request also ends here, at its existing transfer, and makes no second entry.
    if (found) {
        co_await transfer(*found).processFileTransferMessage(message);
        co_return;
    }
    // Only a sender's request may open a transfer. Late answers about one that is no longer listed
    // are ignored.
    if (!message.type || *message.type != QLatin1String("request") || !fromSender) {
        co_return;
    }
    if (!message.name || !message.size) {
        throw std::invalid_argument("file transfer request without a name or a size");
    }
    // The receive will write up to this count, so text such as "-5" or "12a" is refused before a
    // transfer exists.
    const auto size = incomingFileSize(*message.size);
    if (!size) {
        throw std::invalid_argument("file transfer request with a size that is not a count of bytes");
    }
    // The relay takes exactly 32 hex characters: anything else could not be carried.
    if (!isHexToken(hash)) {
        throw std::invalid_argument("file transfer request with a malformed hash");
    }
    const auto name = safeIncomingFileName(*message.name);
    PickedFile file;
    // A request with an unusable name still becomes a transfer, because the decline is sent by the
    // transfer's own notifier. For "docs\.." the check gives nothing and the last segment ".." is
    // kept as the name; startTcpReceiving checks the name again before it builds a path.
    QString shown = *message.name;
    shown.replace(QLatin1Char('\\'), QLatin1Char('/'));
    file.name = name.value_or(shown.section(QLatin1Char('/'), -1));
    file.size = *size;
    const FileTarget key{peer, file, FileTransferType::recieve, hash};
    // Counted before the new key is listed: with 3 requests waiting this one becomes the fourth,
    // with 4 waiting it is declined.
    const bool tooMany = pendingFrom(peer) >= pendingPerPeer;
    addTransfer(key);
    FileTransferNotifier& one = transfer(key);
    if (tooMany) {
        _ref.logger().warning(
            QStringLiteral("FileTransferManagerNotifier: too many requests of this peer wait; declined"));
        // Declined is a final state, so dropFinished can remove the entry later.
        one.decline(true);
        co_return;
    }
    if (!name) {
        _ref.logger().warning(
            QStringLiteral("FileTransferManagerNotifier: a file name that cannot be used here; declined"));
        one.decline(true);
        co_return;
    }
    const auto alive = _alive;
    const bool canShow = co_await canShowSingleFileTransferWindow();
    if (!*alive) {
        co_return;
    }
    // Looked up again, since the notifier may have been invalidated during the wait and `one`
    // would then refer to a destroyed object.
    FileTransferNotifier& again = transfer(key);
    if (canShow) {
        platform::spawn(again.showWindow(false), _ref.logger(), QStringLiteral("file transfer window"));
    } else {
        // While another transfer window is open, a new request is declined and not queued.
        again.decline(true);
    }
}

QCoro::Task<bool> FileTransferManagerNotifier::canShowSingleFileTransferWindow() {
    // Gives its answer without a wait, yet callers treat the co_await as a point where their owner
    // may go.
    co_return noTransferWindowOpen();
}

bool FileTransferManagerNotifier::noTransferWindowOpen() {
    const platform::WindowHub* hub = _ref.read(windowLinkProvider).hub();
    if (hub == nullptr) {
        return true;
    }
    const std::vector<platform::WindowId> open = hub->windowIds();
    for (const auto& key : state().transfers) {
        const auto& window = transfer(key).state().windowController;
        // A status can still hold the id of a window that has closed, so only an id that the hub
        // lists counts.
        if (window && std::find(open.begin(), open.end(), *window) != open.end()) {
            return false;
        }
    }
    return true;
}

QCoro::Task<std::optional<QString>>
FileTransferManagerNotifier::handleMethodCallback(platform::WindowMethodCall call) {
    if (!call.arguments) {
        throw std::invalid_argument(call.method.toStdString() + ": the argument must be a FileTarget");
    }
    const FileTarget key = FileTarget::fromJson(platform::parseJson(*call.arguments));
    FileTransferNotifier& one = transfer(key);
    const QString& method = call.method;
    if (method == QLatin1String("fileTransferStateRequest")) {
        // The answer is the whole status, so a window that missed earlier pushes catches up with
        // one call.
        co_return platform::dumpJsonText(one.state().toJson());
    }
    if (method == communicationMethodName(CommunicationMethods::fileTransferApprove)) {
        // The receiving window sends the folder it shows: the file goes where the user looked.
        if (key.transferType == FileTransferType::recieve && key.file.path && !key.file.path->isEmpty()) {
            // Only the folder is taken from the call; the file name stays that of the transfer's
            // own key. The path "/home/u/dl/a.txt" gives the folder "/home/u/dl".
            const QString folder = QFileInfo(*key.file.path).absolutePath();
            // Records whether the name was taken at the moment of approval. Only then may the
            // completed receive replace a file.
            one.setReceiveFolder(folder,
                                 QFileInfo::exists(folder + QStringLiteral("/") + one.key().file.name));
        }
        platform::spawn(one.startSipNegotiation(), _ref.logger(), QStringLiteral("startSipNegotiation"));
    } else if (method == communicationMethodName(CommunicationMethods::fileTransferRepeat)) {
        // Only the sending side can start again: its new request puts the receiver back to waiting
        // for the user.
        if (key.transferType == FileTransferType::send) {
            platform::spawn(one.startSipNegotiation(), _ref.logger(), QStringLiteral("startSipNegotiation"));
        }
    } else if (method == communicationMethodName(CommunicationMethods::fileTransferDecline)) {
        one.decline(true);
        // Has to follow decline: sendFileTransferMessage throws while the transfer is connecting
        // or transferring, and decline has moved it out of those states.
        one.sendFileTransferMessage(QStringLiteral("finish"));
    } else if (method == communicationMethodName(CommunicationMethods::fileTransferShowFolder)) {
        // writtenPath is set only by a completed receive. Before that, and for a send, the
        // download folder of the settings is opened.
        const QString folder = one.writtenPath() ? QFileInfo(*one.writtenPath()).absolutePath()
                                                 : _ref.read(settingsProvider)->downloadsPath();
        openWithDesktop(_ref, QUrl::fromLocalFile(folder));
    } else if (method == communicationMethodName(CommunicationMethods::fileTransferOpenFile)) {
        if (one.writtenPath()) {
            openWithDesktop(_ref, QUrl::fromLocalFile(*one.writtenPath()));
        }
    }
    // Actions have no answer, and an unknown method name ends here too, without an error.
    co_return std::nullopt;
}

void FileTransferManagerNotifier::closeTransferWindows() {
    platform::WindowHub* hub = _ref.read(windowLinkProvider).hub();
    if (hub == nullptr) {
        return;
    }
    for (const auto& key : state().transfers) {
        FileTransferNotifier& one = transfer(key);
        // A copy and not a reference: decline replaces the status that holds the id, and the id is
        // still needed to close the window.
        const auto window = one.state().windowController;
        if (!window || !hub->isOpen(*window)) {
            continue;
        }
        const FileTransferState now = one.state().transferState;
        if (now == FileTransferState::approving || now == FileTransferState::connectingToProxy ||
            now == FileTransferState::transferring) {
            one.decline(true);
            one.sendFileTransferMessage(QStringLiteral("finish"));
        }
        hub->closeWindow(*window);
    }
}

void FileTransferManagerService::incomingTransferMessage(const QString& peer, const QString& body) {
    // A throw for a malformed message happens inside the spawned task, not in this call.
    platform::spawn(_ref.notifier(fileTransferManagerProvider).incomingTransferMessage(peer, body),
                    _ref.logger(), QStringLiteral("incomingTransferMessage"));
}

QCoro::Task<std::optional<QString>>
FileTransferManagerService::handleMethodCallback(platform::WindowMethodCall call) {
    co_return co_await _ref.notifier(fileTransferManagerProvider).handleMethodCallback(std::move(call));
}

void FileTransferManagerService::closeWindows() {
    _ref.notifier(fileTransferManagerProvider).closeTransferWindows();
}

} // namespace talvano
