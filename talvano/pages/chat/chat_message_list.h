#pragma once

#include "talvano/models/chat_message.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>

#include <deque>
#include <functional>
#include <optional>

namespace talvano {

// The messages of a chat page as a list model, oldest at the top. The view asks only for the
// rows it shows, so the page holds no widget per message.
class ChatMessageModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Newest first, as the chat keeps them.
    void reset(std::deque<ChatMessage> newestFirst);
    void prepend(ChatMessage message); // a new newest message
    void clear() { reset({}); }
    const std::deque<ChatMessage>& messages() const { return _messages; }
    const ChatMessage& atRow(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The row above which the unread header stands (none: no header).
    std::optional<int> unreadRow() const { return _unreadRow; }
    void setUnreadRow(std::optional<int> row) { _unreadRow = row; }
    // Whether a date header stands above the row: the first row, or more than 15 minutes after
    // the message above it.
    bool hasDateHeader(int row) const;
    // Whether the row follows a message of the same author less than a minute before it.
    bool isGrouped(int row) const;

private:
    std::deque<ChatMessage> _messages;
    std::optional<int> _unreadRow;
};

// How the page's rows look; texts are drawn as plain text.
struct ChatBubbleLook {
    QString meId;
    QColor myBubble{0xAA, 0xAA, 0xAA};    // a text message of the signed-in user
    QColor otherBubble{0xDE, 0xF1, 0xFF}; // every other bubble
    QString unreadLabel;
    std::function<QString(const QDateTime&)> dateText;
};

class ChatBubbleDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ChatBubbleDelegate(const ChatMessageModel& model, ChatBubbleLook look, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), _model(model), _look(std::move(look)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Layout {
        int headerHeight = 0;
        int unreadHeight = 0;
        int nameHeight = 0;
        QRect bubble;
        QRect text;
        QRect time;
        int height = 0;
    };
    Layout layout(const QStyleOptionViewItem& option, int row) const;

    const ChatMessageModel& _model;
    ChatBubbleLook _look;
};

} // namespace talvano
