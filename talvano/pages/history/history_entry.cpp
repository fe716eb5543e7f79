/*
 * Draws one call as a row that opens on a click, and finds the contact behind it. The contact is
 * resolved at construction; the header's widgets wait for the first show, and the details exist
 * only while the row is open, so their pointer doubles as the open state. The subtitle, the kind
 * picture and the divider are painted straight onto the row. A click changes the row first and
 * then tells the owner, which has to place the rows below again because the height has changed.
 */
#include "talvano/pages/history/history_entry.h"

#include "talvano/components/safe_tile_query_string.h"
#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/contacts/contact_helpers.h"
#include "talvano/pages/contacts/contact_state_icon.h"
#include "talvano/pages/history/history_call_icon.h"
#include "talvano/pages/history/player_controls.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/domain_providers.h"
#include "talvano/utils/contact_icon.h"
#include "talvano/utils/history_date.h"
#include "talvano/utils/user_state_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace talvano {

namespace {

// A closed entry is 57 pixels high: this and the divider's one. The list's test for nearing its
// end counts in rows of 57, so the two must change together.
constexpr int headerHeight = 56;
constexpr int leading = 16;  // left edge to the icon
constexpr int textLeft = 48; // left edge to the title
// Holds the 16-pixel kind picture with 12 pixels on either side.
constexpr int trailingWidth = 40;

// The fraction is dropped before the match. A missing or unlisted number gives unknown, for which
// resolve() searches no map.
ContactType contactTypeOf(const std::optional<double>& number) {
    if (!number) {
        return ContactType::unknown;
    }
    switch (static_cast<int>(*number)) {
    case 1:
        return ContactType::domain;
    case 2:
        return ContactType::personal;
    case 3:
        return ContactType::domainUsers;
    default:
        return ContactType::unknown;
    }
}

} // namespace

HistoryContactBooks HistoryContactBooks::read(platform::ProviderContainer& container) {
    // The values must follow the order of the struct's fields: the domain and personal maps have
    // the same type, so swapping them would still compile and resolve ids to the wrong people.
    return HistoryContactBooks{container.read(userContactsByNameProvider),
                               container.read(contactsByIdProvider, ContactType::domain),
                               container.read(contactsByIdProvider, ContactType::personal),
                               container.read(domainProvider).domainName};
}

Contact HistoryContactBooks::resolve(const pbxrest::CallHistory& entry) const {
    const pbxrest::Abonent& who = entry.abonent;
    const ContactType type = contactTypeOf(who.contactType);
    // An id of 12.0 becomes 12; NaN and infinity count as no id, as they have no integer value.
    const std::optional<std::int64_t> id =
        who.contactId && std::isfinite(*who.contactId)
            ? std::optional<std::int64_t>(static_cast<std::int64_t>(std::trunc(*who.contactId)))
            : std::nullopt;
    const Contact* found = nullptr;
    if (id) {
        // Domain users are found by the caller's number, not by id, yet an entry without an id
        // gets the placeholder here too.
        if (type == ContactType::domainUsers) {
            if (const auto it = usersByLogin.find(who.callerNumber); it != usersByLogin.end()) {
                found = &it->second;
            }
        } else if (type == ContactType::domain || type == ContactType::personal) {
            const auto& byId = type == ContactType::domain ? domainById : personalById;
            if (const auto it = byId.find(*id); it != byId.end()) {
                found = &it->second;
            }
        }
    }
    return found ? *found : Contact::unknown(who.callerNumber, domainName);
}

// `_contact` is resolved from `_entry`, not from the parameter, which has been moved from by then.
// This relies on `_entry` being declared before `_contact`.
HistoryEntry::HistoryEntry(platform::ProviderContainer& container, const HistoryContactBooks& books,
                           pbxrest::CallHistory entry, const QString& query, bool open,
                           std::function<void(const QString&, bool)> onToggle, QWidget* parent)
    : QWidget(parent), _container(container), _entry(std::move(entry)), _contact(books.resolve(_entry)),
      _onToggle(std::move(onToggle)), _query(query) {
    const CallViewKit kit = callViewKit(container);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _subtitleColor = kit.colors.pick(0xFFAAAAAA, 0xFF999999);
    auto* column = new QVBoxLayout(this);
    // The top margin keeps the details below the header, which is not in this layout; the bottom
    // one leaves the divider's pixel free.
    column->setContentsMargins(0, headerHeight, 0, 1);
    column->setSpacing(0);
    setFixedHeight(headerHeight + 1);
    if (open) {
        setOpen(true);
    }
}

QString HistoryEntry::subtitle() const {
    if (!_subtitle) {
        _subtitle = formatDate(historyDateStringToDate(_entry.dateTime), *callViewKit(_container).texts) +
                    QStringLiteral("     ") + _entry.duration;
    }
    return *_subtitle;
}

void HistoryEntry::buildHeader() {
    // The icon marks the whole header as built, so repeated shows and the accessors make it once.
    if (_icon) {
        return;
    }
    const CallViewKit kit = callViewKit(_container);
    _icon = new HistoryCallIcon(_entry, kit.icons.x16(), kit.design, &_container.logger(), this);
    _title = new SafeTileQueryString(_query.isEmpty() ? std::nullopt : std::optional<QString>(_query),
                                     _entry.abonent.caller, QColor(Qt::black), kit.design, 700, std::nullopt,
                                     this);
    // Clicks on the title must reach the entry, which opens and closes on them.
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (const auto kind = getContactIconInternal(_contact.contactType, kit.icons.x16())) {
        _kindPicture = kind->pixmap(kit.colors.text(), BoxFit::contain, 16, 16, false, devicePixelRatioF());
    }
    placeHeader();
    // The entry may already be visible here, and a child added to a visible widget stays hidden
    // until shown.
    _icon->show();
    _title->show();
}

HistoryCallIcon* HistoryEntry::callIcon() {
    buildHeader();
    return _icon;
}

SafeTileQueryString* HistoryEntry::title() {
    buildHeader();
    return _title;
}

void HistoryEntry::showEvent(QShowEvent* event) {
    buildHeader();
    QWidget::showEvent(event);
}

QString HistoryEntry::presenceText() const {
    return _presence ? _presence->text() : QString();
}

QString HistoryEntry::positionText() const {
    return _position ? _position->text() : QString();
}

// Does not call `_onToggle`, so the list can close other entries from its own handler without
// being called back. Setting the present state again does nothing.
void HistoryEntry::setOpen(bool open) {
    if (open == isOpen()) {
        return;
    }
    if (!open) {
        // The watch goes first, since its callback writes to the presence label that is deleted
        // with the details.
        _presenceWatch = {};
        delete _details; // the player and its record go with it
        _details = nullptr;
        _player = nullptr;
        _callButton = nullptr;
        _presence = nullptr;
        _position = nullptr;
        setFixedHeight(headerHeight + 1);
        return;
    }
    buildDetails();
    // Read after the details are built, as their size hint depends on which lines they got: a hint
    // of 100 makes the entry 157 high.
    setFixedHeight(headerHeight + 1 + _details->sizeHint().height());
}

void HistoryEntry::buildDetails() {
    const CallViewKit kit = callViewKit(_container);
    _details = new QWidget(this);
    _details->setObjectName(QStringLiteral("historyEntryDetails"));
    auto* column = new QVBoxLayout(_details);
    column->setContentsMargins(textLeft, 0, 12, 8);
    column->setSpacing(4);
    // Plain text, so that markup in a contact's data is shown as written and not interpreted.
    auto plain = [this](const QString& text) {
        auto* label = new QLabel(text, _details);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    if (_contact.position && !_contact.position->isEmpty()) {
        _position = plain(*_contact.position);
        _position->setObjectName(QStringLiteral("historyPosition"));
        column->addWidget(_position);
    }
    if (_contact.contactType == ContactType::domainUsers) {
        auto* line = new QWidget(_details);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new ContactStateIcon(_container, _contact, line));
        _presence = new QLabel(line);
        _presence->setTextFormat(Qt::PlainText);
        _presence->setObjectName(QStringLiteral("historyPresence"));
        row->addWidget(_presence, 1);
        column->addWidget(line);
        const auto texts = kit.texts;
        const auto show = [this, texts](pbxrest::UserState state) {
            _presence->setText(getContactStatusText(state, *texts));
        };
        // Fills the label with the present state; the watch then replaces it on each change.
        show(_container.read(contactPresenceProvider, _contact));
        _presenceWatch = _container.listen(contactPresenceProvider(_contact),
                                           [show](pbxrest::UserState, pbxrest::UserState now) { show(now); });
    }
    // Without a record id there is no player, and player() stays null even while open.
    if (_entry.record && _entry.record->id) {
        _player = new PlayerControls(_container, _entry, _details);
        column->addWidget(_player);
    }
    auto* numberLine = new QWidget(_details);
    auto* row = new QHBoxLayout(numberLine);
    row->setContentsMargins(0, 0, 0, 0);
    auto* number = new QLabel(_entry.abonent.callerNumber, numberLine);
    number->setTextFormat(Qt::PlainText);
    number->setObjectName(QStringLiteral("historyNumber"));
    row->addWidget(number, 1);
    CallDetails details;
    details.contact = _contact;
    // The number called back is the one in the call's entry, even if the contact was found in a
    // map.
    details.number = CallNumber{CallNumberType::sip, _entry.abonent.callerNumber};
    _callButton = new CallBatchControlButton(_container, CallBatchControlButtonType::makeCallAudio, details,
                                             std::nullopt, numberLine);
    _callButton->setFixedSize(25, 25);
    row->addWidget(_callButton);
    column->addWidget(numberLine);
    layout()->addWidget(_details);
    // Needed when a click opens an entry that is already on screen.
    _details->show();
}

void HistoryEntry::resizeEvent(QResizeEvent*) {
    placeHeader();
}

void HistoryEntry::placeHeader() {
    // Resizes arrive before the first show has built the header; buildHeader() places it later.
    if (!_icon) {
        return;
    }
    _icon->move(leading, (headerHeight - 16) / 2);
    // At a width of 400 the title gets 312 pixels; below 88 it gets none rather than a negative
    // width.
    const int titleWidth = std::max(0, width() - textLeft - trailingWidth);
    _title->setGeometry(textLeft, 9, titleWidth, 20);
}

void HistoryEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(_subtitleColor);
    QFont small = font();
    small.setPointSizeF(9);
    p.setFont(small);
    // Lies just under the title, which ends at 29, and has the same left edge and width.
    const QRect line(textLeft, 31, std::max(0, width() - textLeft - trailingWidth), 16);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(subtitle(), Qt::ElideRight, line.width()));
    if (_kindPicture) {
        p.drawPixmap(QRect(width() - trailingWidth + 12, (headerHeight - 16) / 2, 16, 16), *_kindPicture);
    }
    // The divider under the entry.
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xE6, 0xE6, 0xE6));
}

void HistoryEntry::mouseReleaseEvent(QMouseEvent* event) {
    // Releases below the header belong to the details and must not close the entry.
    if (event->button() != Qt::LeftButton || event->position().y() > headerHeight) {
        return;
    }
    const bool open = !isOpen();
    // The height must change before the callback runs, because the list places all its rows by
    // their heights there.
    setOpen(open);
    if (_onToggle) {
        _onToggle(_entry.id, open);
    }
}

} // namespace talvano
