#include "talvano/state/chat_badge_providers.h"

#include "talvano/state/chats_notifier.h"
#include "talvano/state/contact_providers.h"

namespace talvano {

const platform::ProviderFamily<std::int64_t, Contact> contactUnreadMessagesProvider{
    "contactUnreadMessagesProvider",
    [](platform::Ref& ref, const Contact& contact) -> std::int64_t {
        const QString chatId = ChatsNotifier::getChatIdFromContact(contact);
        for (const auto& chat : ref.watch(chatsProvider).unreadChats) {
            if (chat.id == chatId) {
                return chat.unreadMessageCount;
            }
        }
        return 0;
    },
    platform::Lifetime::autoDispose};

const platform::ProviderFamily<std::int64_t, QList<Contact>> contactGroupUnreadMessagesProvider{
    "contactGroupUnreadMessagesProvider",
    [](platform::Ref& ref, const QList<Contact>& members) -> std::int64_t {
        const ChatStorageState chats = ref.watch(chatsProvider);
        const auto users = ref.watch(contactsByIdProvider(ContactType::domainUsers));
        std::int64_t sum = 0;
        for (const auto& chat : chats.unreadChats) {
            bool isNumber = false;
            const std::int64_t id = chat.id.toLongLong(&isNumber);
            if (!isNumber) {
                continue;
            }
            const auto user = users.find(id);
            if (user != users.end() && members.contains(user->second)) {
                sum += chat.unreadMessageCount;
            }
        }
        return sum;
    },
    platform::Lifetime::autoDispose};

} // namespace talvano
