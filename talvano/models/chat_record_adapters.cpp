/*
 * Converts four chat records between memory and the store's binary form. Three of them are
 * numbered field lists: the writer states the field count and then writes the fields by ascending
 * number, while the reader takes in the whole list and picks fields by number. MessageType is a
 * single byte and also travels inside a SipMessage as a nested record. The adapters hold no state,
 * so the numbers used in a read and its write are the only link between them and must change
 * together.
 */
#include "talvano/models/chat_record_adapters.h"

#include "platform/json/json_text.h"
#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"
#include "platform/store/store_error.h"

#include <exception>

namespace talvano {

ChatState ChatStateAdapter::read(platform::BinaryReader& reader) const {
    const platform::StoreFields fields = reader.readFields();
    // messageHistory and windowController have no field, so they keep their defaults in the
    // result.
    ChatState chat;
    chat.id = fields.required(0).toText();
    // A null leaves lastReadMessage unset, while a stored empty text becomes a present but empty
    // value.
    if (const auto& lastRead = fields.value(1); !lastRead.isNull()) {
        chat.lastReadMessage = lastRead.toText();
    }
    if (const auto& count = fields.value(2); !count.isNull()) {
        chat.unreadMessageCount = count.toInteger();
    }
    if (const auto& links = fields.value(3); !links.isNull()) {
        chat.persistentMessageHistory = links.toLinkList();
    }
    return chat;
}

void ChatStateAdapter::write(platform::BinaryWriter& writer, const ChatState& chat) const {
    // The count must match the writeField calls below; an absent value is written as null rather
    // than skipped, so it is 4 for every chat.
    writer.writeFieldCount(4);
    writer.writeField(0, chat.id);
    writer.writeField(1, chat.lastReadMessage ? platform::StoreValue(*chat.lastReadMessage)
                                              : platform::StoreValue());
    writer.writeField(2, static_cast<long long>(chat.unreadMessageCount));
    if (chat.persistentMessageHistory) {
        writer.writeField(3, *chat.persistentMessageHistory);
    } else {
        writer.writeField(3, platform::StoreValue());
    }
}

SipMessage SipMessageAdapter::read(platform::BinaryReader& reader) const {
    const platform::StoreFields fields = reader.readFields();
    SipMessage message;
    // The nested record arrives already decoded; as gives null when the field holds another type,
    // so the pointer is tested before it is dereferenced.
    const MessageType* type = fields.required(0).as<MessageType>();
    if (type == nullptr) {
        throw platform::StoreError(QStringLiteral("Field 0 of a SipMessage is not a MessageType."));
    }
    message.messageType = *type;
    message.created = fields.required(1).toDateTime().toQDateTime();
    const QString shown = fields.required(2).toText();
    // Parsing the text and building the view message can each throw their own exception types;
    // both are turned into StoreError, the one type by which a bad value is reported to the store.
    try {
        message.messageForUI = ChatKitMessage::fromJson(platform::parseJson(shown));
    } catch (const std::exception& error) {
        throw platform::StoreError(QStringLiteral("Field 2 of a SipMessage is not a chat view message: ") +
                                   QString::fromUtf8(error.what()));
    }
    message.messageSeq = fields.required(3).toInteger();
    return message;
}

void SipMessageAdapter::write(platform::BinaryWriter& writer, const SipMessage& message) const {
    writer.writeFieldCount(4);
    writer.writeField(0, platform::StoreValue::record(message.messageType));
    writer.writeField(1, platform::StoreDateTime::fromQDateTime(message.created));
    writer.writeField(2, platform::dumpJsonText(message.messageForUI.toJson()));
    writer.writeField(3, static_cast<long long>(message.messageSeq));
}

MessageType MessageTypeAdapter::read(platform::BinaryReader& reader) const {
    return reader.readByte() == 2 ? MessageType::remote : MessageType::local;
}

void MessageTypeAdapter::write(platform::BinaryWriter& writer, const MessageType& type) const {
    // Must mirror the test in read: remote goes out as 2 and comes back as remote, local goes out
    // as 1.
    writer.writeByte(type == MessageType::remote ? 2 : 1);
}

UnreadChat UnreadChatAdapter::read(platform::BinaryReader& reader) const {
    const platform::StoreFields fields = reader.readFields();
    // The values are matched to the members by position. A missing count is not taken as 0 here,
    // unlike in ChatStateAdapter.
    return UnreadChat{fields.required(0).toText(), fields.required(1).toInteger()};
}

void UnreadChatAdapter::write(platform::BinaryWriter& writer, const UnreadChat& chat) const {
    writer.writeFieldCount(2);
    writer.writeField(0, chat.id);
    writer.writeField(1, static_cast<long long>(chat.unreadMessageCount));
}

} // namespace talvano
