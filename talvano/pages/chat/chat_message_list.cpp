#include "talvano/pages/chat/chat_message_list.h"

#include <QPainter>
#include <QPainterPath>

namespace talvano {

namespace {

constexpr int margin = 10;
constexpr int padding = 10;
constexpr int radius = 20;
constexpr int timeGap = 5;
constexpr std::int64_t headerGapMs = 900000;
constexpr std::int64_t groupGapMs = 60000;

QFont timeFont(const QFont& base) {
    QFont font = base;
    font.setPointSize(10);
    return font;
}

QFont smallBold(const QFont& base) {
    QFont font = base;
    font.setPointSize(std::max(8, base.pointSize() - 1));
    font.setBold(true);
    return font;
}

} // namespace

void ChatMessageModel::reset(std::deque<ChatMessage> newestFirst) {
    beginResetModel();
    _messages = std::move(newestFirst);
    _shown = std::min<std::size_t>(_messages.size(), pageSize);
    _unreadRow.reset();
    endResetModel();
}

void ChatMessageModel::prepend(ChatMessage message) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    _messages.push_front(std::move(message));
    ++_shown;
    endInsertRows();
}

int ChatMessageModel::showOlder(int count) {
    const int added = static_cast<int>(std::min<std::size_t>(_messages.size() - _shown,
                                                             static_cast<std::size_t>(std::max(0, count))));
    if (added == 0) {
        return 0;
    }
    beginInsertRows({}, 0, added - 1);
    _shown += static_cast<std::size_t>(added);
    if (_unreadRow) {
        *_unreadRow += added;
    }
    endInsertRows();
    return added;
}

void ChatMessageModel::showThrough(std::size_t newestFirstIndex) {
    if (newestFirstIndex < _shown) {
        return;
    }
    (void)showOlder(static_cast<int>(std::min(newestFirstIndex + 1, _messages.size()) - _shown));
}

const ChatMessage& ChatMessageModel::atRow(int row) const {
    return _messages[indexOf(row)];
}

int ChatMessageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_shown);
}

QVariant ChatMessageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ChatMessageFields& fields = chatMessageFields(atRow(index.row()));
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return fields.messageForUI.text;
    }
    if (role == Qt::UserRole) {
        return fields.messageForUI.id;
    }
    return {};
}

// Both look at the message before the row in the whole chat, so the top row looks the same
// before and after older pages join.
bool ChatMessageModel::hasDateHeader(int row) const {
    const std::size_t at = indexOf(row);
    if (at + 1 >= _messages.size()) {
        return true;
    }
    return chatMessageFields(_messages[at]).time() - chatMessageFields(_messages[at + 1]).time() > headerGapMs;
}

bool ChatMessageModel::isGrouped(int row) const {
    if (hasDateHeader(row)) {
        return false;
    }
    const std::size_t at = indexOf(row);
    const ChatMessageFields& here = chatMessageFields(_messages[at]);
    const ChatMessageFields& above = chatMessageFields(_messages[at + 1]);
    return here.messageForUI.authorId == above.messageForUI.authorId &&
           here.time() - above.time() < groupGapMs;
}

ChatBubbleDelegate::Layout ChatBubbleDelegate::layout(const QStyleOptionViewItem& option, int row) const {
    Layout out;
    const QFontMetrics metrics(option.font);
    const QFontMetrics small(timeFont(option.font));
    const QFontMetrics header(smallBold(option.font));
    const ChatMessageFields& fields = chatMessageFields(_model.atRow(row));
    const bool mine = fields.messageForUI.authorId == _look.meId;
    if (_model.hasDateHeader(row)) {
        out.headerHeight = header.height() + 2 * margin;
    }
    if (_model.unreadRow() == row) {
        out.unreadHeight = header.height() + 2 * margin;
    }
    if (!mine && !_model.isGrouped(row)) {
        out.nameHeight = header.height() + 2;
    }
    const int width = option.rect.width();
    const int maxText = std::max(40, width * 3 / 4 - 2 * padding);
    const QRect textBox = metrics.boundingRect(QRect(0, 0, maxText, 100000), Qt::TextWordWrap,
                                               fields.messageForUI.text.isEmpty() ? QStringLiteral(" ")
                                                                                  : fields.messageForUI.text);
    const int bubbleWidth = textBox.width() + 2 * padding;
    const int bubbleHeight = textBox.height() + 2 * padding;
    const int top = option.rect.top() + out.headerHeight + out.unreadHeight + out.nameHeight + margin / 2;
    const int left = mine ? option.rect.right() - margin - bubbleWidth : option.rect.left() + margin;
    out.bubble = QRect(left, top, bubbleWidth, bubbleHeight);
    out.text = out.bubble.adjusted(padding, padding, -padding, -padding);
    const int timeWidth = small.horizontalAdvance(QStringLiteral("00:00:00")) + 4;
    out.time = QRect(mine ? out.bubble.right() - timeWidth : out.bubble.left(), out.bubble.bottom() + timeGap,
                     timeWidth, small.height());
    out.height = out.headerHeight + out.unreadHeight + out.nameHeight + margin / 2 + bubbleHeight + timeGap +
                 small.height() + margin / 2;
    return out;
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem shifted = option;
    shifted.rect.moveTop(0);
    return {option.rect.width(), layout(shifted, index.row()).height};
}

void ChatBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const int row = index.row();
    const Layout place = layout(option, row);
    const ChatMessageFields& fields = chatMessageFields(_model.atRow(row));
    const bool mine = fields.messageForUI.authorId == _look.meId;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    int y = option.rect.top();
    const QColor grey(0x99, 0x99, 0x99);
    if (place.headerHeight > 0) {
        painter->setFont(smallBold(option.font));
        painter->setPen(grey);
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(fields.time());
        painter->drawText(QRect(option.rect.left(), y, option.rect.width(), place.headerHeight),
                          Qt::AlignCenter, _look.dateText ? _look.dateText(time) : time.toString());
        y += place.headerHeight;
    }
    if (place.unreadHeight > 0) {
        const QRect band(option.rect.left(), y + margin / 2, option.rect.width(),
                         place.unreadHeight - margin);
        painter->fillRect(band, QColor(0xF2, 0xF2, 0xF2));
        painter->setFont(smallBold(option.font));
        painter->setPen(grey);
        painter->drawText(band, Qt::AlignCenter, _look.unreadLabel);
        y += place.unreadHeight;
    }
    if (place.nameHeight > 0) {
        painter->setFont(smallBold(option.font));
        painter->setPen(QColor(0x1E, 0x6F, 0xB8));
        painter->drawText(
            QRect(place.bubble.left() + 4, y, option.rect.width() - 2 * margin, place.nameHeight),
            Qt::AlignLeft | Qt::AlignVCenter, fields.messageForUI.authorFirstName.value_or(QString()));
    }
    // Top corners round; the corner next to the author's side stays square.
    const QRectF r = place.bubble;
    QPainterPath path;
    const qreal rad = std::min<qreal>(radius, r.height() / 2);
    path.addRoundedRect(r, rad, rad);
    const QRectF square = mine ? QRectF(r.right() - rad, r.bottom() - rad, rad, rad)
                               : QRectF(r.left(), r.bottom() - rad, rad, rad);
    QPainterPath corner;
    corner.addRect(square);
    path = path.united(corner);
    painter->setPen(Qt::NoPen);
    painter->setBrush(mine && fields.messageForUI.isText() ? _look.myBubble : _look.otherBubble);
    painter->drawPath(path);
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    painter->drawText(place.text, Qt::TextWordWrap, fields.messageForUI.text);
    painter->setFont(timeFont(option.font));
    painter->setPen(grey);
    painter->drawText(place.time, mine ? Qt::AlignRight : Qt::AlignLeft,
                      QDateTime::fromMSecsSinceEpoch(fields.time()).toString(QStringLiteral("HH:mm:ss")));
    painter->restore();
}

} // namespace talvano
