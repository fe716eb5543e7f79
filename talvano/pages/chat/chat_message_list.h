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
// rows it shows, so the page holds no widget per message. Its rows are the newest messages
// only, a page at a time: a view lays out every row it has, so a long history is opened
// at the cost of its last page and older pages join as the user scrolls up.
class ChatMessageModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int pageSize = 100;

    using QAbstractListModel::QAbstractListModel;

    // Newest first, as the chat keeps them; the newest page becomes the rows.
    void reset(std::deque<ChatMessage> newestFirst);
    void prepend(ChatMessage message); // a new newest message
    // Sets the kit status of the message with that id and redraws its row; false when none has it.
    bool setStatus(const QString& id, const QString& status);
    void clear() { reset({}); }
    // Every message of the chat, not only the rows.
    const std::deque<ChatMessage>& messages() const { return _messages; }
    const ChatMessage& atRow(int row) const;
    // Whether older messages than the top row exist; showOlder adds up to `count` of them
    // above it and gives how many it added.
    bool hasOlder() const { return static_cast<std::size_t>(rowCount()) < _messages.size(); }
    int showOlder(int count = pageSize);
    // Makes the rows reach back to the message at `newestFirstIndex`.
    void showThrough(std::size_t newestFirstIndex);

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
    // The message of a row, counted from the newest.
    std::size_t indexOf(int row) const { return static_cast<std::size_t>(rowCount() - 1 - row); }

    std::deque<ChatMessage> _messages;
    std::size_t _shown = 0;
    std::optional<int> _unreadRow;
};

// How the page's rows look; texts are drawn as plain text.
struct ChatBubbleLook {
    QString meId;
    QColor myBubble{0xAA, 0xAA, 0xAA};    // a text message of the signed-in user
    QColor otherBubble{0xDE, 0xF1, 0xFF}; // every other bubble
    QString unreadLabel;
    std::function<QString(const QDateTime&)> dateText;
    // Under a message whose status says it did not go out, or was not stored.
    QString notSentLabel;
    QString notSavedLabel;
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
        QRect note;
        QString noteText;
        int wrapWidth = 0;
        int height = 0;
    };
    Layout layout(const QStyleOptionViewItem& option, int row) const;

    const ChatMessageModel& _model;
    ChatBubbleLook _look;
};

} // namespace talvano
