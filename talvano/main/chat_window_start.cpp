/*
 * Builds a chat window's page in two stages: a coroutine gathers the data, then the returned
 * factory creates the widget once it is given a container and parent. A missing or unreadable
 * contact does not stop the window; the page then gets Contact::unknown().
 */
#include "talvano/main/chat_window_start.h"

#include "platform/json/json_text.h"
#include "talvano/pages/chat/chat_page.h"

namespace talvano {

QCoro::Task<PreparedPage> prepareChatWindow(platform::Json arg, platform::WindowLink link,
                                            platform::Logger& log) {
    ChatState chat = ChatState::fromJson(arg);
    Contact contact = Contact::unknown();
    const std::optional<QString> reply =
        co_await link.invokeMethod(platform::mainWindowId, QStringLiteral("findContactById"), chat.id);
    if (reply) {
        try {
            contact = Contact::fromJson(platform::parseJson(*reply));
        } catch (const std::exception& error) {
            log.error(QStringLiteral("chat window: the contact of the chat cannot be read: ") +
                      QString::fromUtf8(error.what()));
        }
    }
    PreparedPage page;
    // Captured by value, because the coroutine's locals may be gone by the time the factory runs.
    page.makePage = [chat = std::move(chat), contact = std::move(contact),
                     link](platform::ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new ChatPage(container, chat, contact, link, parent);
    };
    co_return page;
}

} // namespace talvano
