#include "talvano/pages/contacts/contact_tile.h"

#include "talvano/icons/fixed_assets.h"
#include "talvano/pages/contacts/contact_helpers.h"
#include "talvano/pages/contacts/contact_paint.h"
#include "talvano/pages/contacts/contact_state_icon.h"
#include "talvano/pages/contacts/new_contact_message.h"
#include "talvano/pages/contacts/star_button.h"
#include "talvano/styles/palette.h"
#include "talvano/utils/color_helpers.h"
#include "talvano/utils/contact_icon.h"
#include "talvano/utils/user_state_helpers.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace talvano {

namespace {

// The highlighted runs of `text`: every case-insensitive occurrence of a non-empty query.
QList<QTextLayout::FormatRange> queryFormats(const QString& text, const std::optional<QString>& query,
                                             const QColor& highlight) {
    QList<QTextLayout::FormatRange> formats;
    if (!query || query->isEmpty()) {
        return formats;
    }
    QTextCharFormat marked;
    marked.setForeground(highlight);
    marked.setFontWeight(QFont::Black);
    marked.setFontUnderline(true);
    for (qsizetype at = text.indexOf(*query, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(*query, at + query->size(), Qt::CaseInsensitive)) {
        formats.append({static_cast<int>(at), static_cast<int>(query->size()), marked});
    }
    return formats;
}

// One unbounded line of the text with its highlights, laid out.
void layOutLine(QTextLayout& layout, const QList<QTextLayout::FormatRange>& formats) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    (void)layout.createLine();
    layout.endLayout();
}

} // namespace

int queryTextWidth(const QString& text, const std::optional<QString>& query, const QFont& font) {
    const auto formats = queryFormats(text, query, QColor());
    if (formats.isEmpty()) {
        return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    }
    // The highlighted runs are heavier, so wider, than the plain font says.
    QTextLayout layout(text, font);
    layOutLine(layout, formats);
    return static_cast<int>(std::ceil(layout.lineAt(0).naturalTextWidth()));
}

int paintQueryText(QPainter& painter, const QRect& box, const QString& text,
                   const std::optional<QString>& query, const QColor& color, const QFont& font,
                   const QColor& highlight) {
    auto formats = queryFormats(text, query, highlight);
    QString shown = text;
    auto layout = std::make_unique<QTextLayout>(shown, font);
    layOutLine(*layout, formats);
    if (!layout->lineCount()) {
        return 0;
    }
    if (layout->lineAt(0).naturalTextWidth() > box.width()) {
        // Cut where the text as drawn (highlights included) leaves room for the ellipsis.
        const QString ellipsis(QChar(0x2026));
        const qreal room = box.width() - QFontMetricsF(font).horizontalAdvance(ellipsis);
        const int cut = std::max(
            0, layout->lineAt(0).xToCursor(std::max<qreal>(room, 0), QTextLine::CursorBetweenCharacters));
        int fit = cut;
        while (fit > 0 && layout->lineAt(0).cursorToX(fit) > room) {
            --fit;
        }
        shown = text.left(fit) + ellipsis;
        QList<QTextLayout::FormatRange> kept;
        for (auto range : formats) {
            if (range.start < fit) {
                range.length = std::min(range.length, fit - range.start);
                kept.append(range);
            }
        }
        formats = kept;
        layout = std::make_unique<QTextLayout>(shown, font);
        layOutLine(*layout, formats);
    }
    const QTextLine line = layout->lineAt(0);
    const qreal y = box.top() + (box.height() - line.height()) / 2.0;
    painter.save();
    painter.setPen(color);
    painter.setClipRect(box);
    layout->draw(&painter, QPointF(box.left(), y));
    painter.restore();
    return std::min(box.width(), static_cast<int>(std::ceil(line.naturalTextWidth())));
}

ContactTile::ContactTile(Contact contact, bool expanded, std::optional<QString> query, bool subscriptionMode,
                         ExpansionAction expansionAction)
    : _contact(std::move(contact)), _query(std::move(query)), _subscriptionMode(subscriptionMode),
      // Built expanded it opens at once, in subscription mode too, where the user cannot close it.
      _builtExpanded(expanded), _open(expanded), _expansionAction(std::move(expansionAction)) {}

const QList<ContactTile::Line>& ContactTile::lines() const {
    if (_lines) {
        return *_lines;
    }
    // Built when first needed: a list makes thousands of rows and opens few.
    _lines.emplace();
    if (_contact.pin) {
        const QString dialled = dialledExtension(_contact);
        _lines->append({LineKind::extension, QString::number(*_contact.pin),
                        CallNumber{CallNumberType::pin, dialled}, dialled, std::nullopt});
    }
    if (_contact.name && !_contact.name->isEmpty()) {
        _lines->append({LineKind::login, *_contact.name, CallNumber{CallNumberType::sip, *_contact.name},
                        *_contact.name, std::nullopt});
    }
    for (const auto& number : _contact.numbers) {
        _lines->append({LineKind::number, number.number,
                        CallNumber{callNumberTypeOf(number.numberType), number.number}, number.number,
                        number.numberType});
    }
    if (_contact.email && !_contact.email->isEmpty()) {
        _lines->append({LineKind::email, *_contact.email, std::nullopt, *_contact.email, std::nullopt});
    }
    return *_lines;
}

int ContactTile::lineCount() const {
    return (_contact.pin ? 1 : 0) + (_contact.name && !_contact.name->isEmpty() ? 1 : 0) +
           static_cast<int>(_contact.numbers.size()) + (_contact.email && !_contact.email->isEmpty() ? 1 : 0);
}

void ContactTile::setOpen(bool open) {
    if (_subscriptionMode || open == _open) {
        return;
    }
    _open = open;
    // A row built open is held open by its list already: it reports nothing.
    if (!_builtExpanded && _expansionAction) {
        _expansionAction(open);
    }
}

int ContactTile::height() const {
    if (_reveal) {
        return headerHeight + qRound(*_reveal * lineCount() * lineHeight);
    }
    return headerHeight + (_open ? lineCount() * lineHeight : 0);
}

void ContactTile::measure() const {
    if (_nameWidth >= 0) {
        return;
    }
    // Measured as drawn: a highlighted match is wider than the plain text.
    _nameWidth = queryTextWidth(_contact.displayName, _query, contactNameFont()) + 2;
    _pinWidth = _contact.pin
                    ? queryTextWidth(QStringLiteral("[%1]").arg(*_contact.pin), _query, contactPinFont()) + 2
                    : 0;
    _lineWidths.clear();
    for (const auto& line : lines()) {
        _lineWidths.append(queryTextWidth(line.text, _query, contactNameFont()) + 2);
    }
}

ContactTile::Layout ContactTile::layoutAt(int width, std::int64_t unread) const {
    measure();
    Layout l;
    const int mid = headerHeight / 2;
    l.icon = QRect(8, mid - 10, 20, 20);
    int right = width - 6;
    if (_subscriptionMode) {
        l.checkbox = QRect(right - 20, mid - 10, 20, 20);
        right = l.checkbox.left() - 4;
    } else {
        l.chevron = QRect(right - 16, mid - 8, 16, 16);
        right = l.chevron.left() - 2;
        l.star = QRect(right - 30, mid - 15, 30, 30);
        right = l.star.left();
        for (qsizetype i = _contact.numbers.size() - 1; i >= 0; --i) {
            l.numbers.prepend(QRect(right - 20, mid - 10, 20, 20));
            right -= 20;
        }
        right -= 2;
    }
    if (unread > 0) {
        l.badge = QRect(right - 28, mid - 10, 28, 20);
        right = l.badge.left() - 2;
    }
    const int nameLeft = l.icon.right() + 7;
    const int room = std::max(0, right - nameLeft - (_pinWidth > 0 ? _pinWidth + 4 : 0));
    const int nameWidth = std::min(
        {_nameWidth, getMaxWidth(static_cast<int>(_contact.numbers.size()), _subscriptionMode), room});
    l.name = QRect(nameLeft, 0, nameWidth, headerHeight);
    if (_pinWidth > 0) {
        l.pin = QRect(l.name.right() + 5, 0, std::min(_pinWidth, std::max(0, right - l.name.right() - 5)),
                      headerHeight);
    }
    return l;
}

QRect ContactTile::lineRect(int line, int width) const {
    return QRect(lineIndent, headerHeight + line * lineHeight, width - lineIndent, lineHeight);
}

QRect ContactTile::lineValueRect(int line) const {
    measure();
    return QRect(lineIndent + 22, headerHeight + line * lineHeight, _lineWidths.value(line), lineHeight);
}

QRect ContactTile::lineCopyRect(int line) const {
    const QRect value = lineValueRect(line);
    return QRect(value.right() + 7, value.top() + (lineHeight - 18) / 2, 18, 18);
}

QRect ContactTile::partRect(Hit part, int width, std::int64_t unread) const {
    const Layout l = layoutAt(width, unread);
    switch (part.part) {
    case Part::header:
        return QRect(0, 0, width, headerHeight);
    case Part::icon:
        return l.icon;
    case Part::name:
        return l.name;
    case Part::pin:
        return l.pin;
    case Part::badge:
        return l.badge;
    case Part::number:
        return l.numbers.value(part.index);
    case Part::star:
        return l.star;
    case Part::chevron:
        return l.chevron;
    case Part::checkbox:
        return l.checkbox;
    case Part::lineValue:
        return _open && part.index >= 0 && part.index < lineCount() ? lineValueRect(part.index) : QRect();
    case Part::lineCopy:
        return _open && part.index >= 0 && part.index < lineCount() ? lineCopyRect(part.index) : QRect();
    case Part::none:
        break;
    }
    return {};
}

ContactTile::Hit ContactTile::hitAt(const QPoint& at, int width, std::int64_t unread) const {
    if (at.y() < headerHeight) {
        const Layout l = layoutAt(width, unread);
        if (l.badge.contains(at)) {
            return {Part::badge, -1};
        }
        if (l.checkbox.contains(at)) {
            return {Part::checkbox, -1};
        }
        if (l.star.contains(at)) {
            return {Part::star, -1};
        }
        for (int i = 0; i < l.numbers.size(); ++i) {
            if (l.numbers[i].contains(at)) {
                return {Part::number, i};
            }
        }
        if (l.chevron.contains(at)) {
            return {Part::chevron, -1};
        }
        if (l.name.contains(at)) {
            return {Part::name, -1};
        }
        return {Part::header, -1};
    }
    if (!_open) {
        return {};
    }
    const int line = (at.y() - headerHeight) / lineHeight;
    if (line < 0 || line >= lineCount()) {
        return {};
    }
    if (lineCopyRect(line).contains(at)) {
        return {Part::lineCopy, line};
    }
    if (lineValueRect(line).contains(at)) {
        return {Part::lineValue, line};
    }
    return {Part::none, line};
}

std::optional<CallNumber> ContactTile::callOf(Hit part) const {
    switch (part.part) {
    case Part::name:
        return displayNameCallTarget(_contact);
    case Part::number:
        if (part.index >= 0 && part.index < _contact.numbers.size()) {
            const auto& number = _contact.numbers[part.index];
            return CallNumber{callNumberTypeOf(number.numberType), number.number};
        }
        return std::nullopt;
    case Part::lineValue:
        return part.index >= 0 && part.index < lineCount() ? lines()[part.index].call : std::nullopt;
    default:
        return std::nullopt;
    }
}

QString ContactTile::tooltipOf(Hit part) const {
    if (part.part == Part::name && _contact.name) {
        return *_contact.name;
    }
    if (part.part == Part::number && part.index >= 0 && part.index < _contact.numbers.size()) {
        return _contact.numbers[part.index].number;
    }
    return {};
}

bool ContactTile::hasMenuAt(Hit part) const {
    if (part.part == Part::lineValue || part.part == Part::lineCopy ||
        (part.part == Part::none && part.index >= 0)) {
        if (part.index < 0 || part.index >= lineCount()) {
            return false;
        }
        switch (lines()[part.index].kind) {
        case LineKind::login:
            return _subscriptionMode;
        case LineKind::email:
            return false;
        case LineKind::extension:
        case LineKind::number:
            return true;
        }
        return false;
    }
    return part.part != Part::none && defaultCallTarget(_contact).has_value();
}

void ContactTile::paint(QPainter& painter, const QRect& row, const ContactTilePaint& p, Hit hovered) const {
    const Layout l = layoutAt(row.width(), p.unread);
    const QPoint origin = row.topLeft();
    const QColor text = palette::text.colorFor(p.design);
    const QColor accent = palette::primary.colorFor(p.design);
    const QColor grey = palette::grey.colorFor(p.design);
    const QColor green = palette::positive.colorFor(p.design);
    const QColor highlight = palette::alert.colorFor(p.design);
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered.part != Part::none || hovered.index >= 0) {
        painter.fillRect(QRect(0, 0, row.width(), headerHeight), palette::lightBackground.colorFor(p.design));
    }
    // Leading icon: the presence figure of a domain user, else the picture of the contact's kind.
    if (p.icons) {
        if (_contact.contactType == ContactType::domainUsers) {
            ContactStateIcon::paint(painter, l.icon, *p.icons, p.presence, _contact.isOperator, p.design);
        } else if (const auto kind = getContactIconInternal(_contact.contactType, *p.icons)) {
            painter.drawPixmap(l.icon.adjusted(2, 2, -2, -2), cachedPicture(*kind, text, QSize(16, 16)));
        }
    }
    paintQueryText(painter, l.name, _contact.displayName, _query, hovered.part == Part::name ? accent : text,
                   contactNameFont(), highlight);
    if (_contact.pin) {
        paintQueryText(painter, l.pin, QStringLiteral("[%1]").arg(*_contact.pin), _query, grey,
                       contactPinFont(), highlight);
    }
    NewContactMessage::paint(painter, l.badge, p.unread, p.design);
    if (p.icons) {
        for (int i = 0; i < l.numbers.size(); ++i) {
            const QColor c = hovered == Hit{Part::number, i} ? green : text;
            const auto icon = getAddressNumberIcon(_contact.numbers[i].numberType, *p.icons);
            painter.drawPixmap(l.numbers[i].adjusted(2, 2, -3, -3), cachedPicture(icon, c, QSize(15, 15)));
        }
    }
    if (_subscriptionMode) {
        paintCheckBox(painter, l.checkbox, p.subscribed, p.subscribed || p.subscriptionRoom, accent, grey);
    } else {
        const QColor starColor = palette::warning.colorFor(p.design);
        const QColor dimmed = QColor::fromRgba(0xFFBDBDBD);
        const auto [colour, size] = p.star ? *p.star : std::pair{p.favourite ? starColor : dimmed, 0.7 * 30};
        const QRectF box(l.star.center().x() - size / 2 + 0.5, l.star.center().y() - size / 2 + 0.5, size,
                         size);
        painter.fillPath(starPath(box), colour);
        paintChevron(painter, l.chevron, _reveal.value_or(_open ? 1.0 : 0.0), grey);
    }
    if (_open || _reveal) {
        for (int i = 0; i < lineCount(); ++i) {
            const Line& line = lines()[i];
            const QRect area = lineRect(i, row.width());
            const QRect icon(lineIndent, area.top() + (lineHeight - 16) / 2, 16, 16);
            if (p.icons) {
                std::optional<SvgGenImage> picture;
                switch (line.kind) {
                case LineKind::extension:
                    picture = p.icons->numberPin();
                    break;
                case LineKind::login:
                    picture = getContactIconInternal(ContactType::domainUsers, *p.icons);
                    break;
                case LineKind::number:
                    picture = getAddressNumberIcon(*line.numberType, *p.icons);
                    break;
                case LineKind::email:
                    break;
                }
                if (picture) {
                    painter.drawPixmap(icon, cachedPicture(*picture, text, QSize(16, 16)));
                } else {
                    paintMailIcon(painter, icon, text);
                }
            }
            const bool hot = hovered == Hit{Part::lineValue, i};
            paintQueryText(painter, lineValueRect(i), line.text, _query, hot ? accent : text,
                           contactNameFont(), highlight);
            paintCopyIcon(painter, lineCopyRect(i), grey);
        }
    }
    painter.restore();
}

} // namespace talvano
