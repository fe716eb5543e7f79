#include "talvano/pages/contacts/new_contact_message.h"

#include "talvano/state/chats_notifier.h"
#include "talvano/styles/palette.h"

#include <QPainter>

namespace talvano {

std::int64_t NewContactMessage::count(const UnreadByChat& unread, const Contact& contact) {
    if (contact.contactType != ContactType::domainUsers || unread.isEmpty()) {
        return 0;
    }
    return unread.value(ChatsNotifier::getChatIdFromContact(contact), 0);
}

void NewContactMessage::paint(QPainter& painter, const QRect& box, std::int64_t count, Design design) {
    if (count <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(palette::alert.colorFor(design));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box.adjusted(1, 2, -1, -2), 5, 5);
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, count > 99 ? QStringLiteral("99+") : QString::number(count));
    painter.restore();
}

std::int64_t NewGroupMessage::count(const UnreadByChat& unread, const ContactGroup& group) {
    if (unread.isEmpty()) {
        return 0;
    }
    std::int64_t sum = 0;
    for (const auto& member : group.contacts) {
        sum += NewContactMessage::count(unread, member);
    }
    return sum;
}

} // namespace talvano
