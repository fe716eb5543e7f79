// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "chat_screens.h"

#include "platform/state/state.h"
#include "talvano/models/engine_instance.h"
#include "talvano/pages/chat/chat_page.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"

#include <QDateTime>
#include <QObject>
#include <QVBoxLayout>

#include <memory>

namespace screens {

namespace {

// Ties the container's life to the window. It does not delete the page itself, so it has to be
// made after the page to outlive it.
class ChatContainerHolder : public QObject {
public:
    ChatContainerHolder(std::unique_ptr<platform::ProviderContainer> container, QObject* parent)
        : QObject(parent), _container(std::move(container)) {}

private:
    std::unique_ptr<platform::ProviderContainer> _container;
};

// The id 102 is also the author id that message() gives to incoming messages and the id of each
// chat below, so that contact, chat and authors agree.
talvano::Contact olga() {
    talvano::Contact contact;
    contact.id = 102;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = QStringLiteral("Ольга Иванова");
    contact.domainName = QStringLiteral("demo.talvano.test");
    contact.name = QStringLiteral("102");
    return contact;
}

// Makes one message of either side. Author 11 is the signed-in user of chatScreen() and 102 is the
// contact. Just the user's own messages get a visible status, "delivered"; a caller that wants
// another one changes it afterwards.
talvano::ChatMessage message(const QString& id, bool mine, const QString& text, const QDateTime& at) {
    talvano::ChatKitMessage shown;
    shown.authorId = mine ? QStringLiteral("11") : QStringLiteral("102");
    shown.authorFirstName = mine ? QStringLiteral("Maria") : QStringLiteral("Ольга");
    // The kit's message takes milliseconds since the epoch, while the message around it keeps the
    // date and time itself. Both come from the same value, so they cannot disagree.
    shown.createdAt = at.toMSecsSinceEpoch();
    shown.id = id;
    shown.text = text;
    if (mine) {
        shown.showStatus = true;
        shown.status = QStringLiteral("delivered");
    }
    return talvano::SipMessage::make(at, shown,
                                     mine ? talvano::MessageType::local : talvano::MessageType::remote);
}

// The chat window's container as the window makes it: signed in as the main window hands over.
void chatScreen(ScreenContext& context, talvano::ChatState chat) {
    // Outlives the function, as the container that uses it stays with the window.
    static platform::NullLogger log;
    auto engine = std::make_shared<talvano::EngineInstance>();
    // The engine instance holds its sign-in data by pointer, so the object is made before its
    // fields are filled.
    engine->authData = std::make_shared<talvano::AuthorizationData>();
    // Has to match the author id "11" in message(), or the user's own messages would carry the id
    // of somebody else.
    engine->authData->userId = 11;
    engine->authData->userName = QStringLiteral("maria.ivanova");
    engine->authData->userDisplayName = QStringLiteral("Maria Ivanova");
    engine->authData->domainName = QStringLiteral("demo.talvano.test");
    std::vector<platform::Override> overrides;
    overrides.push_back(talvano::langCodeProvider.overrideWithValue(std::optional<QString>(context.lang)));
    overrides.push_back(talvano::engineInstanceProvider.overrideWithValue(engine));
    auto container = std::make_unique<platform::ProviderContainer>(log, context.timers, overrides);
    // Design, icons and texts are loaded before the page is built, so that it finds them ready in
    // its constructor.
    container->read(talvano::designStorageProvider)->setDesign();
    container->read(talvano::iconStorageProvider)->setDesign();
    // A chat window speaks Russian whatever the main window's language.
    container->read(talvano::localizationsProvider)
        ->forWindow(talvano::TalvanoLocalizations::Window::secondary, context.lang);
    auto* layout = new QVBoxLayout(context.window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new talvano::ChatPage(*container, chat, olga(), platform::WindowLink()));
    // The window takes ownership through the parent; the bare new is not a leak.
    new ChatContainerHolder(std::move(container), context.window);
}

} // namespace

// Sets the chat's id and nothing else, so the page opens with no messages and no last read one.
void chatEmptyScreen(ScreenContext& context) {
    talvano::ChatState chat;
    chat.id = QStringLiteral("102");
    chatScreen(context, std::move(chat));
}

void chatHistoryScreen(ScreenContext& context) {
    // The start of the talk, 09:12:05 local time; the other times are offsets from it. For m4, two
    // hours and 20 seconds give 11:12:25, and for m6, a day and an hour give 10:12:05 the next
    // morning, so the history spans two days.
    const QDateTime day(QDate(2026, 3, 16), QTime(9, 12, 5));
    talvano::ChatState chat;
    chat.id = QStringLiteral("102");
    // Newest first.
    chat.messageHistory = {
        message(QStringLiteral("m7"), false, QStringLiteral("And the report is attached to the ticket."),
                day.addDays(1).addSecs(3600 + 40)),
        message(QStringLiteral("m6"), false, QStringLiteral("Доброе утро! Созвонимся в 11?"),
                day.addDays(1).addSecs(3600)),
        message(QStringLiteral("m5"), true, QStringLiteral("Спасибо, до завтра"), day.addSecs(8 * 3600)),
        message(QStringLiteral("m4"), false,
                QStringLiteral("Я отправила список клиентов, проверь, пожалуйста, номера до конца дня. "
                               "Некоторые из них устарели."),
                day.addSecs(2 * 3600 + 20)),
        message(QStringLiteral("m3"), true, QStringLiteral("Yes, a minute"), day.addSecs(2 * 3600)),
        message(QStringLiteral("m2"), false, QStringLiteral("Are you there? <b>plain</b>"), day.addSecs(30)),
        message(QStringLiteral("m1"), false, QStringLiteral("Привет!"), day),
    };
    // The two newer messages, m6 and m7, both come from the contact and lie past this mark, so
    // they count as not yet read.
    chat.lastReadMessage = QStringLiteral("m5");
    chatScreen(context, std::move(chat));
}

void chatLongAndEmojiScreen(ScreenContext& context) {
    // The messages follow one minute apart, from m1 at 10:00 to m6 at 10:05, and the list below
    // runs from the newest back.
    const QDateTime day(QDate(2026, 3, 16), QTime(10, 0, 0));
    talvano::ChatState chat;
    chat.id = QStringLiteral("102");
    // Made ahead of the list because the status has to be changed after message() has set it to
    // "delivered". The status is already visible, since the message is the user's own.
    auto notSent =
        message(QStringLiteral("m5"), true, QStringLiteral("Это сообщение не ушло"), day.addSecs(240));
    // std::get throws if the variant holds another kind of message; message() makes a SipMessage
    // each time, so the access holds.
    std::get<talvano::SipMessage>(notSent).messageForUI.status =
        QString::fromLatin1(talvano::chatStatusNotSent);
    auto unsaved =
        message(QStringLiteral("m6"), false, QStringLiteral("А это не сохранилось"), day.addSecs(300));
    std::get<talvano::SipMessage>(unsaved).messageForUI.status =
        QString::fromLatin1(talvano::chatStatusUnsaved);
    // Has to be switched on by hand: message() does so just for the user's own messages, and
    // without it the changed status of this incoming one would not be shown.
    std::get<talvano::SipMessage>(unsaved).messageForUI.showStatus = true;
    // Besides the two failed messages the list tries the limits of the layout: emoji, a link and a
    // run of letters with no spaces to wrap at, and a long text that wraps between words.
    chat.messageHistory = {
        unsaved,
        notSent,
        message(QStringLiteral("m4"), false, QStringLiteral("Отлично 👍 🎉 😀"), day.addSecs(180)),
        message(QStringLiteral("m3"), true,
                QStringLiteral("Ссылка: https://demo.talvano.test/reports/2026/03/16/"
                               "weekly-schedule-for-the-support-team-final-version-approved.pdf — посмотри"),
                day.addSecs(120)),
        message(QStringLiteral("m2"), false,
                QStringLiteral("Вот номер заявки: "
                               "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                               "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                               " и ещё немного текста после него."),
                day.addSecs(60)),
        message(
            QStringLiteral("m1"), false,
            QStringLiteral("Очень длинное сообщение, в котором несколько предложений подряд. Оно должно "
                           "переноситься по словам и целиком помещаться в своём пузыре, без пустого места "
                           "под текстом и без обрезанных краёв."),
            day),
    };
    chatScreen(context, std::move(chat));
}

} // namespace screens
