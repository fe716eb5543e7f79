/*
 * Prepares a transfer window by putting three requests to the main window in turn, each awaited
 * before the next is sent, then hands the results to a factory that builds the dialog. An empty
 * reply leaves that item's initial value in place.
 */
#include "talvano/main/file_transfer_window_start.h"

#include "platform/json/json_text.h"
#include "talvano/pages/file_transfer/file_transfer_dialog.h"

namespace talvano {

QCoro::Task<PreparedPage> prepareFileTransferWindow(platform::Json arg, platform::WindowLink link,
                                                    platform::Logger& log) {
    FileTarget key = FileTarget::fromJson(arg);
    Contact contact = Contact::unknown();
    // The try spans the call as well as the parsing, so a standard exception from either is logged
    // and the contact stays unknown.
    try {
        if (const auto reply = co_await link.invokeMethod(platform::mainWindowId,
                                                          QStringLiteral("findContactByName"), key.toId)) {
            contact = Contact::fromJson(platform::parseJson(*reply));
        }
    } catch (const std::exception& error) {
        log.error(QStringLiteral("transfer window: the peer cannot be read: ") +
                  QString::fromUtf8(error.what()));
    }
    QString downloadPath;
    if (const auto reply =
            co_await link.invokeMethod(platform::mainWindowId, QStringLiteral("getDownloadPath"))) {
        downloadPath = *reply;
    }
    FileTransferStatus status;
    // The whole key goes out as JSON text here, whereas the contact lookup sends only its toId.
    if (const auto reply =
            co_await link.invokeMethod(platform::mainWindowId, QStringLiteral("fileTransferStateRequest"),
                                       platform::dumpJsonText(key.toJson()))) {
        status = FileTransferStatus::fromJson(platform::parseJson(*reply));
    }
    PreparedPage page;
    // The factory holds its own copies, so it can run after this coroutine has finished.
    page.makePage = [key = std::move(key), contact = std::move(contact), status, downloadPath,
                     link](platform::ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new FileTransferDialog(container, key, contact, status, downloadPath, link, parent);
    };
    co_return page;
}

} // namespace talvano
