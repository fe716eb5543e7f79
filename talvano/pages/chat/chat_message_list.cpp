/*
 * Keeps a chat's messages for a list view and paints them as bubbles. The model stores them newest
 * first but shows them oldest at the top, and only the newest _shown of them have rows. New
 * messages join at the bottom, older pages at the top. For each row the delegate computes one
 * layout, used for both the size hint and the painting, so the two must go by the same width and
 * fonts. Date headers and grouping look at the next older message in the store, whether it has a
 * row or not.
 */
#include "talvano/pages/chat/chat_message_list.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace talvano {

namespace {

constexpr int margin = 10;
constexpr int padding = 10;
constexpr int radius = 20;
constexpr int timeGap = 5;
// 15 minutes: a row gets a date header only when the gap to the message before is longer than
// this, not when it is equal.
constexpr std::int64_t headerGapMs = 900000;
// One minute: messages of one author stay grouped while the gap is shorter than this.
constexpr std::int64_t groupGapMs = 60000;

QFont timeFont(const QFont& base) {
    QFont font = base;
    font.setPointSize(10);
    return font;
}

QFont smallBold(const QFont& base) {
    QFont font = base;
    // A 12 point base gives 11. A base sized in pixels reports -1 and ends at the minimum of 8.
    font.setPointSize(std::max(8, base.pointSize() - 1));
    font.setBold(true);
    return font;
}

// A message's text laid out in lines of at most `width`: at word boundaries, and anywhere inside
// a word that is wider than the line. Measuring and painting use the same layout.
class WrappedText {
public:
    WrappedText(const QString& text, const QFont& font, int width) : _layout(text, font) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        _layout.setTextOption(option);
        _layout.setCacheEnabled(true);
        const QFontMetricsF metrics(font);
        qreal y = 0;
        _layout.beginLayout();
        for (QTextLine line = _layout.createLine(); line.isValid(); line = _layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            // The natural width is what the line really uses, so a short text gets a narrow bubble
            // instead of one as wide as the limit.
            _width = std::max(_width, line.naturalTextWidth());
        }
        _layout.endLayout();
        // At least one line of the font, so that an empty text still has a bubble of normal
        // height.
        _height = std::max(y, metrics.height());
    }
    // Rounded up, as a box cut to whole pixels could be smaller than the text: 41.2 becomes 42.
    QSize size() const { return {static_cast<int>(std::ceil(_width)), static_cast<int>(std::ceil(_height))}; }
    void draw(QPainter& painter, const QPoint& at) const { _layout.draw(&painter, at); }

private:
    QTextLayout _layout;
    qreal _width = 0;
    qreal _height = 0;
};

// The width the rows are laid out for: the view's, so sizes and painting agree.
int rowWidth(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        return view->viewport()->width();
    }
    return option.rect.width();
}

} // namespace

void ChatMessageModel::reset(std::deque<ChatMessage> newestFirst) {
    beginResetModel();
    _messages = std::move(newestFirst);
    _shown = std::min<std::size_t>(_messages.size(), pageSize);
    // The row number belonged to the old list and would mark an arbitrary message in the new one.
    _unreadRow.reset();
    endResetModel();
}

// Searches the whole store from the newest message on, including those without a row. An unknown
// id changes nothing and returns false.
bool ChatMessageModel::setStatus(const QString& id, const QString& status) {
    for (std::size_t i = 0; i < _messages.size(); ++i) {
        if (chatMessageFields(_messages[i]).messageForUI.id != id) {
            continue;
        }
        std::visit(
            [&](auto& kind) {
                kind.messageForUI.status = status;
                kind.messageForUI.showStatus = true;
            },
            _messages[i]);
        // Only a shown message has a row to report. With 20 shown, index 0 is row 19 and index 19
        // is row 0.
        if (i < _shown) {
            const QModelIndex changed = index(rowCount() - 1 - static_cast<int>(i));
            emit dataChanged(changed, changed);
        }
        return true;
    }
    return false;
}

// The front of the store is the bottom of the view, so the new row goes after the last one.
// Existing rows keep their numbers, which is why the unread row is not moved here.
void ChatMessageModel::prepend(ChatMessage message) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    _messages.push_front(std::move(message));
    ++_shown;
    endInsertRows();
}

int ChatMessageModel::showOlder(int count) {
    // Asks are cut to what is left and negative ones count as 0: with 50 stored and 40 shown,
    // asking for 30 adds 10.
    const int added = static_cast<int>(
        std::min<std::size_t>(_messages.size() - _shown, static_cast<std::size_t>(std::max(0, count))));
    // An insertion announced with no rows would be an invalid range, so it has to stop here.
    if (added == 0) {
        return 0;
    }
    beginInsertRows({}, 0, added - 1);
    _shown += static_cast<std::size_t>(added);
    // The rows go in above, so the marker moves along with its message: after 10 older ones, row 5
    // is row 15. It is moved before endInsertRows, when the view may ask again.
    if (_unreadRow) {
        *_unreadRow += added;
    }
    endInsertRows();
    return added;
}

// With 20 shown, index 24 needs 25 - 20 = 5 more rows. An index past the end shows everything; the
// difference cannot go below zero, because neither the index nor the store's size is less than
// _shown here.
void ChatMessageModel::showThrough(std::size_t newestFirstIndex) {
    if (newestFirstIndex < _shown) {
        return;
    }
    (void)showOlder(static_cast<int>(std::min(newestFirstIndex + 1, _messages.size()) - _shown));
}

const ChatMessage& ChatMessageModel::atRow(int row) const {
    // There is no range check, so the row must be a shown one. The reference does not outlive a
    // reset.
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
    // The oldest stored message has none before it to compare with and always gets a header.
    if (at + 1 >= _messages.size()) {
        return true;
    }
    return chatMessageFields(_messages[at]).time() - chatMessageFields(_messages[at + 1]).time() >
           headerGapMs;
}

bool ChatMessageModel::isGrouped(int row) const {
    // Also guards the access to at + 1 below: the last stored message has a header and leaves
    // here.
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
    const QFontMetrics small(timeFont(option.font));
    const QFontMetrics header(smallBold(option.font));
    const ChatMessageFields& fields = chatMessageFields(_model.atRow(row));
    const bool mine = fields.messageForUI.authorId == _look.meId;
    if (_model.hasDateHeader(row)) {
        out.headerHeight = header.height() + 2 * margin;
    }
    // An unset unread row equals no row number, so no band appears then.
    if (_model.unreadRow() == row) {
        out.unreadHeight = header.height() + 2 * margin;
    }
    if (!mine && !_model.isGrouped(row)) {
        out.nameHeight = header.height() + 2;
    }
    const int width = rowWidth(option);
    // A view 400 pixels wide allows 400 * 3 / 4 - 20 = 280 for the text; very narrow views still
    // get 40.
    const int maxText = std::max(40, width * 3 / 4 - 2 * padding);
    const QSize textBox = WrappedText(fields.messageForUI.text, option.font, maxText).size();
    const int bubbleWidth = std::max(textBox.width(), 8) + 2 * padding;
    const int bubbleHeight = textBox.height() + 2 * padding;
    const int top = option.rect.top() + out.headerHeight + out.unreadHeight + out.nameHeight + margin / 2;
    const int left =
        mine ? option.rect.left() + width - 1 - margin - bubbleWidth : option.rect.left() + margin;
    out.bubble = QRect(left, top, bubbleWidth, bubbleHeight);
    out.text = out.bubble.adjusted(padding, padding, -padding, -padding);
    // Painting must wrap at this limit, not at the measured text box, or a line that only just
    // fits could break differently from how it was measured.
    out.wrapWidth = maxText;
    const int timeWidth = small.horizontalAdvance(QStringLiteral("00:00:00")) + 4;
    out.time = QRect(mine ? out.bubble.right() - timeWidth : out.bubble.left(), out.bubble.bottom() + timeGap,
                     timeWidth, small.height());
    const auto& status = fields.messageForUI.status;
    if (status == QLatin1String(chatStatusNotSent)) {
        out.noteText = _look.notSentLabel;
    } else if (status == QLatin1String(chatStatusUnsaved)) {
        out.noteText = _look.notSavedLabel;
    }
    int noteHeight = 0;
    if (!out.noteText.isEmpty()) {
        const int noteWidth = std::max(40, width - 2 * margin);
        // The height of 1000 is only room to measure in; the wrapped text's own height is what
        // counts.
        noteHeight =
            small.boundingRect(QRect(0, 0, noteWidth, 1000), Qt::TextWordWrap, out.noteText).height();
        out.note = QRect(option.rect.left() + margin, out.time.bottom() + 1, noteWidth, noteHeight);
    }
    // Has to add up the same parts as the positions above. A row with no header, band, name or
    // note is 5 + bubble + 5 + time + 5 pixels high.
    out.height = out.headerHeight + out.unreadHeight + out.nameHeight + margin / 2 + bubbleHeight + timeGap +
                 small.height() + noteHeight + margin / 2;
    return out;
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem shifted = option;
    // Only the height is taken from the layout, so the row's position does not matter here.
    shifted.rect.moveTopLeft(QPoint(0, 0));
    return {rowWidth(option), layout(shifted, index.row()).height};
}

void ChatBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const int row = index.row();
    const Layout place = layout(option, row);
    const ChatMessageFields& fields = chatMessageFields(_model.atRow(row));
    const bool mine = fields.messageForUI.authorId == _look.meId;
    // The view paints its rows with one painter, so fonts, pens and hints set here must not carry
    // over to the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Moves down past header and unread band in the order in which layout stacked them.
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
        // The band is drawn 5 pixels short at top and bottom, which leaves a gap inside the height
        // reserved for it.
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
    // Never more than half the height: a bubble 34 pixels high gets 17 instead of 20.
    const qreal rad = std::min<qreal>(radius, r.height() / 2);
    path.addRoundedRect(r, rad, rad);
    const QRectF square = mine ? QRectF(r.right() - rad, r.bottom() - rad, rad, rad)
                               : QRectF(r.left(), r.bottom() - rad, rad, rad);
    QPainterPath corner;
    corner.addRect(square);
    path = path.united(corner);
    painter->setPen(Qt::NoPen);
    // One's own colour is for one's own text messages; other kinds take the other colour even when
    // they are one's own.
    painter->setBrush(mine && fields.messageForUI.isText() ? _look.myBubble : _look.otherBubble);
    painter->drawPath(path);
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    WrappedText(fields.messageForUI.text, option.font, place.wrapWidth).draw(*painter, place.text.topLeft());
    painter->setFont(timeFont(option.font));
    painter->setPen(grey);
    painter->drawText(place.time, mine ? Qt::AlignRight : Qt::AlignLeft,
                      QDateTime::fromMSecsSinceEpoch(fields.time()).toString(QStringLiteral("HH:mm:ss")));
    if (!place.noteText.isEmpty()) {
        painter->setPen(QColor(0xF8, 0x61, 0x67));
        painter->drawText(place.note, Qt::TextWordWrap | (mine ? Qt::AlignRight : Qt::AlignLeft),
                          place.noteText);
    }
    painter->restore();
}

} // namespace talvano
