/*
 * Opens the persistent store in a fixed sequence: take the folder, register the record adapters,
 * then open the boxes listed in mainBoxes. A failure anywhere leaves by exception, so a caller
 * never receives a partly opened store. The version marker is a separate step that works on a
 * settings box already open.
 */
#include "talvano/main/main_store.h"

#include "platform/store/store_error.h"
#include "talvano/models/app_codec_adapter.h"
#include "talvano/models/chat_record_adapters.h"
#include "talvano/models/design_adapter.h"
#include "talvano/models/saved_auth_data_adapter.h"

namespace talvano {

void registerMainStoreAdapters(platform::Store& store) {
    store.registerAdapter(std::make_unique<AppCodecAdapter>());
    store.registerAdapter(std::make_unique<DesignAdapter>());
    store.registerAdapter(std::make_unique<SavedAuthDataAdapter>());
    store.registerAdapter(std::make_unique<ChatStateAdapter>());
    store.registerAdapter(std::make_unique<SipMessageAdapter>());
    store.registerAdapter(std::make_unique<MessageTypeAdapter>());
    store.registerAdapter(std::make_unique<UnreadChatAdapter>());
}

// The folder is taken by value so that it lives in the coroutine's frame across the wait for the
// key. The logger and the key provider are references and must outlive the task.
QCoro::Task<std::unique_ptr<platform::Store>> openMainStore(QString folder, platform::Logger& log,
                                                            platform::StoreKeyProvider& keys) {
    auto store = platform::Store::open(folder, log);
    // Adapters go in before the first box is opened, so stored records of these types can be
    // decoded from then on.
    registerMainStoreAdapters(*store);
    for (const MainBox& box : mainBoxes) {
        const QString name = QString::fromLatin1(box.name);
        if (!box.encrypted) {
            store->openBox(name);
            continue;
        }
        // Reached for encrypted boxes only: with the present table, "settings" and "codecs" are
        // already open when the key for "auth_data" is requested.
        const std::optional<QByteArray> key = co_await keys.key();
        if (!key) {
            throw platform::StoreError(QStringLiteral("no key for the box %1").arg(name));
        }
        store->openEncryptedBox(name, *key);
    }
    co_return store;
}

// An entry that already exists is left as it is, whatever its value, so repeated starts write
// nothing. A refused write is raised as an error rather than ignored.
void markVersion(platform::Box& settings, const QString& version) {
    if (!settings.containsKey(version)) {
        if (!settings.put(version, true)) {
            throw platform::StoreError(QStringLiteral("the version entry cannot be written"));
        }
    }
}

} // namespace talvano
