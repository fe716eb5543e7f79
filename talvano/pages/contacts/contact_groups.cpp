/*
 * Draws a long contact list, flat or in collapsible groups, in one scroll area without a widget
 * per row. showGroups() stores the arguments and build() turns them into items, where an item
 * without a tile is a group header. relayout() gives each item its top and visible height, and
 * painting, hit testing and scrolling all rely on those, so any change of height must be followed
 * by relayout(). One animation, _expansion, serves both row and group slides, and
 * finishExpansion() settles the previous slide before another starts. Mouse events are mapped to
 * an item and a part of it, then passed to the call, chat, favourite, subscription or file
 * actions.
 */
#include "talvano/pages/contacts/contact_groups.h"

#include "talvano/state/notification_tab_provider.h"

#include "parlokit/providers/call_providers.h"
#include "platform/async/spawn.h"
#include "talvano/components/simple_alert.h"
#include "talvano/pages/contacts/contact_file_sending.h"
#include "talvano/pages/contacts/contact_helpers.h"
#include "talvano/pages/contacts/contact_paint.h"
#include "talvano/pages/contacts/new_contact_message.h"
#include "talvano/pages/contacts/star_button.h"
#include "talvano/pages/contacts/transfer_to_alert.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/desktop_services.h"
#include "talvano/state/favourites_notifier.h"
#include "talvano/state/file_transfer_manager_notifier.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/styles/palette.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace talvano {

ContactGroups::ContactGroups(platform::ProviderContainer& container, QWidget* parent)
    : QAbstractScrollArea(parent), _container(container) {
    setObjectName(QStringLiteral("contactGroups"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, mouse moves would arrive only while a button is held, and the hover marks
    // and cursor would not follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette background = viewport()->palette();
    background.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(background);
    verticalScrollBar()->setSingleStep(ContactTile::headerHeight);
    // The ease curve: a quick start that settles gently.
    QEasingCurve ease(QEasingCurve::BezierSpline);
    ease.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    _expansion.setDuration(200);
    _expansion.setEasingCurve(ease);
    connect(&_expansion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // During a group slide _expandingItem is -1, so no tile is found and only relayout() has
        // an effect. It reads the group's progress from the animation itself.
        if (ContactTile* tile = tileAt(_expandingItem)) {
            tile->setReveal(value.toDouble());
        }
        relayout();
    });
    connect(&_expansion, &QVariantAnimation::finished, this, [this] { finishExpansion(); });
    _star.setStartValue(0.0);
    _star.setEndValue(1.0);
    _star.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_star, &QVariantAnimation::valueChanged, this, [this] {
        // The contact is searched for at each step rather than kept as an index, because a rebuild
        // during the pulse can move its row.
        if (_starContact) {
            repaintItem(findContact(*_starContact));
        }
    });
    connect(&_star, &QVariantAnimation::finished, this, [this] {
        if (!_starContact) {
            return;
        }
        // The copy is taken before the reset destroys the original. With _starContact empty,
        // paintOf() draws the star from _favourites again and tapStar() accepts the next tap.
        const Contact contact = *_starContact;
        _starContact.reset();
        const bool lit = !_starWasLit;
        try {
            // The notifier is changed first and the local set only after it succeeded. If it
            // throws, the error is logged and the star falls back to its earlier state.
            auto& favs = _container.notifier(favouritesProvider(contact.contactType));
            if (lit) {
                favs.addContact(contact);
            } else {
                favs.removeContact(contact);
            }
            if (lit) {
                _favourites[contact.contactType].insert(contact.id);
            } else {
                _favourites[contact.contactType].erase(contact.id);
            }
        } catch (const std::exception& error) {
            _container.logger().error(QStringLiteral("favourites: ") + QString::fromUtf8(error.what()));
        }
        repaintItem(findContact(contact));
    });
    // Unread counts of every chat: one watch for the whole list.
    _watch.watch(chatsProvider, [this](const ChatStorageState& chats) {
        // The counts are rebuilt from scratch, so a chat that is no longer unread loses its badge.
        _unread.clear();
        for (const auto& chat : chats.unreadChats) {
            _unread.insert(chat.id, chat.unreadMessageCount);
        }
        viewport()->update();
    });
}

ContactGroups::~ContactGroups() = default;

void ContactGroups::showGroups(Args args) {
    // The tiles are built anew when "all open" changes: each takes the new setting.
    if (_built && args.allOpen != _lastAllOpen) {
        _openGroups.clear();
    }
    _args = std::move(args);
    _lastAllOpen = _args.allOpen;
    _built = true;
    build();
}

void ContactGroups::build() {
    finishExpansion();
    _items.clear();
    // Dropping the presence listeners here limits them to the new list. Rows are listened to again
    // when they are next painted.
    _presence.clear();
    _hoverItem = -1;
    _favourites.clear();
    // Each book's favourites, read once as the rows are built.
    auto favouritesOf = [this](ContactType type) -> const std::set<std::int64_t>& {
        // Each contact type is read from its notifier once per build. A failed read is cached as
        // an empty set, so it is not tried again for every contact of that type.
        auto it = _favourites.find(type);
        if (it == _favourites.end()) {
            std::set<std::int64_t> ids;
            try {
                for (const auto id : _container.notifier(favouritesProvider(type)).state()) {
                    ids.insert(id);
                }
            } catch (const std::exception&) {
                // Signed out: no favourites.
            }
            it = _favourites.emplace(type, std::move(ids)).first;
        }
        return it->second;
    };
    const std::optional<QString> query = _args.query;
    auto makeTile = [this, &query](const Contact& contact, bool expanded) {
        // The tile's callback keeps its own copy of the contact and records open rows by contact,
        // not by position. That is how a row is found open again after a rebuild has moved it.
        const Contact key = contact;
        return std::make_unique<ContactTile>(contact, expanded, query, _args.subscriptionMode,
                                             [this, key](bool open) {
                                                 if (open) {
                                                     _openRows.insert(key);
                                                 } else {
                                                     _openRows.erase(key);
                                                 }
                                             });
    };
    // A flat contact list takes precedence: when it is present the groups are not turned into
    // items at all.
    if (_args.contacts) {
        _items.reserve(_args.contacts->size());
        for (const auto& contact : *_args.contacts) {
            (void)favouritesOf(contact.contactType);
            Item item;
            item.tile = makeTile(contact, _openRows.count(contact) > 0 || _args.rowsExpanded);
            _items.push_back(std::move(item));
        }
    } else {
        std::size_t total = _args.groups.size();
        for (const auto& group : _args.groups) {
            total += group.contacts.size();
        }
        // The total counts one header for each group plus its contacts, so 3 groups of 10 contacts
        // reserve 33 items.
        _items.reserve(total);
        for (int g = 0; g < _args.groups.size(); ++g) {
            Item header;
            header.group = g;
            _items.push_back(std::move(header));
            for (const auto& contact : _args.groups[g].contacts) {
                (void)favouritesOf(contact.contactType);
                Item item;
                item.group = g;
                // A search opens every row it lists, so that matches in the detail lines can be
                // seen. Clearing the query brings back only the rows in _openRows.
                item.tile = makeTile(contact, _openRows.count(contact) > 0 || (query && !query->isEmpty()));
                _items.push_back(std::move(item));
            }
        }
    }
    watchSubscriptions();
    relayout();
}

// The rows tick the users of the kind the settings page chose, within that kind's limit, and
// follow it when it changes.
void ContactGroups::watchSubscriptions() {
    // The old watches are dropped first, so a list that has left subscription mode no longer
    // reacts to buddy changes.
    _kindWatch = {};
    _buddies = {};
    _subscribed.clear();
    if (!_args.subscriptionMode) {
        return;
    }
    _kindWatch = _container.listen(notificationTabProvider,
                                   [this](SipNotificationType kind) {
                                       // A change of kind replaces the buddy watch, which ends
                                       // listening to the previous kind. Both watches fire at
                                       // once, so the kind and the ticked set are filled before
                                       // this method returns.
                                       _subscriptionKind = kind;
                                       _buddies = _container.listen(buddyStorageProvider(kind),
                                                                    [this](const std::set<QString>& now) {
                                                                        _subscribed = now;
                                                                        viewport()->update();
                                                                    },
                                                                    {.fireImmediately = true});
                                   },
                                   {.fireImmediately = true});
}

bool ContactGroups::groupOpen(int group) const {
    // Rows outside any group have a negative group index and always count as open. In "all open"
    // and subscription mode the stored set of open groups is not consulted.
    if (group < 0 || _args.allOpen || _args.subscriptionMode) {
        return true;
    }
    const ContactGroup& g = _args.groups[group];
    return _openGroups.count({g.contactType, g.id}) > 0;
}

double ContactGroups::groupReveal(int group) const {
    // While a group slides, its progress comes from the animation, since _openGroups already holds
    // the final state. Other groups are either 0 or 1.
    if (group >= 0 && group == _expandingGroup && _expansion.state() == QAbstractAnimation::Running) {
        return _expansion.currentValue().toDouble();
    }
    return groupOpen(group) ? 1.0 : 0.0;
}

int ContactGroups::itemHeight(const Item& item) const {
    // This is the visible height set by the last relayout(), which is 0 in a closed group and can
    // be less than the tile's full height during a slide.
    return item.shown;
}

void ContactGroups::relayout() {
    int top = 0;
    // The bottom edge of the sliding group's rows: rows below it are cut or hidden.
    int cut = -1;
    // One pass stacks the items from the top. A sliding group reveals its rows from above: with
    // three rows of 50 pixels and a reveal of 0.5 the cut lies 75 pixels below the header, so the
    // rows show 50, 25 and 0 pixels.
    for (std::size_t i = 0; i < _items.size(); ++i) {
        Item& item = _items[i];
        item.top = top;
        if (!item.tile) {
            item.shown = groupHeaderHeight;
            // Each header ends the cut of the group before it, so only the sliding group's own
            // rows are clipped.
            cut = -1;
            if (item.group >= 0 && item.group == _expandingGroup) {
                int body = 0;
                // The group's rows are the tiles up to the next header. Their full heights are
                // summed, not the visible ones, because the reveal is a share of the fully open
                // group.
                for (std::size_t j = i + 1; j < _items.size() && _items[j].tile; ++j) {
                    body += _items[j].tile->height();
                }
                cut = top + groupHeaderHeight + qRound(groupReveal(item.group) * body);
            }
        } else if (cut >= 0) {
            item.shown = std::clamp(cut - top, 0, item.tile->height());
        } else {
            item.shown = groupOpen(item.group) ? item.tile->height() : 0;
        }
        top += item.shown;
    }
    _contentHeight = top;
    verticalScrollBar()->setPageStep(viewport()->height());
    // The bar's range is the part that does not fit: 1000 pixels of content in a 400 pixel
    // viewport give 0 to 600. Content shorter than the viewport gives an empty range.
    verticalScrollBar()->setRange(0, std::max(0, _contentHeight - viewport()->height()));
    viewport()->update();
}

int ContactGroups::itemAt(int contentY) const {
    if (_items.empty() || contentY < 0 || contentY >= _contentHeight) {
        return -1;
    }
    // Tops never decrease, so a binary search finds the last item starting at or above the point.
    // Hidden rows share the top of the item after them: with tops 0, 40, 40, 40 and a point at 45,
    // the result is index 3, the visible one.
    auto it = std::upper_bound(_items.begin(), _items.end(), contentY,
                               [](int y, const Item& item) { return y < item.top; });
    int index = static_cast<int>(std::distance(_items.begin(), it)) - 1;
    // Skip hidden rows of closed groups (zero height) back to the visible one.
    while (index >= 0 && itemHeight(_items[index]) == 0) {
        --index;
    }
    return index;
}

const ContactGroup* ContactGroups::groupAt(int item) const {
    if (item < 0 || item >= itemCount() || _items[item].tile || _items[item].group < 0) {
        // Contact rows and bad indexes give null, so a result here always means a header. The
        // pointer leads into _args and is valid only until the next showGroups().
        return nullptr;
    }
    return &_args.groups[_items[item].group];
}

ContactTile* ContactGroups::tileAt(int item) const {
    return item >= 0 && item < itemCount() ? _items[item].tile.get() : nullptr;
}

int ContactGroups::findContact(const Contact& contact) const {
    // This is a linear search that returns the first match. It also finds rows hidden in closed
    // groups, whose rectangle is then empty.
    for (int i = 0; i < itemCount(); ++i) {
        if (_items[i].tile && _items[i].tile->contact() == contact) {
            return i;
        }
    }
    return -1;
}

int ContactGroups::findGroup(const QString& displayName) const {
    for (int i = 0; i < itemCount(); ++i) {
        if (!_items[i].tile && _args.groups[_items[i].group].displayName == displayName) {
            return i;
        }
    }
    return -1;
}

bool ContactGroups::isGroupOpen(int item) const {
    return item >= 0 && item < itemCount() && groupOpen(_items[item].group);
}

bool ContactGroups::isGroupLocked(int item) const {
    // A locked group cannot be closed by a click, because groupOpen() ignores _openGroups in these
    // modes.
    return item >= 0 && item < itemCount() && (_lastAllOpen || _args.subscriptionMode);
}

QRect ContactGroups::itemRect(int item) const {
    if (item < 0 || item >= itemCount()) {
        return {};
    }
    // Tops are content coordinates, and subtracting the scroll value gives viewport ones. An item
    // at 300 with the bar at 120 is drawn at 180.
    return QRect(0, _items[item].top - verticalScrollBar()->value(), viewport()->width(),
                 itemHeight(_items[item]));
}

QRect ContactGroups::partRect(int item, ContactTile::Hit part) const {
    const ContactTile* tile = tileAt(item);
    if (!tile) {
        return {};
    }
    const QRect local = tile->partRect(part, viewport()->width(), unreadOf(tile->contact()));
    // The tile works in coordinates of its own row. A part it does not have stays a null rectangle
    // and is not moved.
    return local.isNull() ? local : local.translated(itemRect(item).topLeft());
}

QRect ContactGroups::groupPinRect(int item) const {
    const QRect local = groupPinLocal(item, viewport()->width());
    return local.isNull() ? local : local.translated(itemRect(item).topLeft());
}

QRect ContactGroups::groupBadgeRect(int item) const {
    const QRect local = groupBadgeLocal(item, viewport()->width());
    return local.isNull() ? local : local.translated(itemRect(item).topLeft());
}

void ContactGroups::scrollToItem(int item) {
    if (item < 0 || item >= itemCount()) {
        return;
    }
    const int top = _items[item].top;
    const int bottom = top + itemHeight(_items[item]);
    auto* bar = verticalScrollBar();
    // The list scrolls only as far as needed. With a 400 pixel viewport at position 0, a row from
    // 380 to 430 moves the bar to 30, and a row already in full view moves nothing.
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (bottom > bar->value() + viewport()->height()) {
        bar->setValue(bottom - viewport()->height());
    }
}

void ContactGroups::setRowOpen(int item, bool open) {
    if (ContactTile* tile = tileAt(item)) {
        // This opens or closes the row at once, without the slide that animateTile() runs.
        tile->setOpen(open);
        relayout();
    }
}

std::int64_t ContactGroups::unreadOf(const Contact& contact) const {
    return NewContactMessage::count(_unread, contact);
}

std::int64_t ContactGroups::unreadOfGroup(const ContactGroup& group) const {
    return NewGroupMessage::count(_unread, group);
}

void ContactGroups::watchPresence(const Contact& contact) {
    // Presence exists for domain users only, and a contact already listened to is not added twice.
    // This is called on every paint, so the early return is the usual path.
    if (contact.contactType != ContactType::domainUsers || _presence.count(contact)) {
        return;
    }
    // Listened to only once the row is drawn: a change repaints that row alone.
    _presence.emplace(
        contact, _container.listen(contactPresenceProvider(contact), [this, contact](pbxrest::UserState) {
            repaintItem(findContact(contact));
        }));
}

ContactTilePaint ContactGroups::paintOf(const Contact& contact) {
    ContactTilePaint p;
    p.design = homeDesign(_container);
    const auto icons = _container.read(iconStorageProvider);
    // Until the icon set is installed the tile gets a null pointer in place of the icons.
    p.icons = icons && icons->isInstalled() ? &icons->x16() : nullptr;
    if (contact.contactType == ContactType::domainUsers) {
        p.presence = _container.read(contactPresenceProvider(contact));
    }
    p.unread = unreadOf(contact);
    const auto favs = _favourites.find(contact.contactType);
    p.favourite = favs != _favourites.end() && favs->second.count(contact.id) > 0;
    if (_starContact && *_starContact == contact) {
        // While the pulse runs, the star's colour moves in a straight line from its old state to
        // its new one, overriding the favourite flag set above.
        const qreal t = _star.currentValue().toReal();
        const QColor lit = palette::warning.colorFor(p.design);
        const QColor dim = QColor::fromRgba(0xFFBDBDBD);
        const QColor from = _starWasLit ? lit : dim;
        const QColor to = _starWasLit ? dim : lit;
        const QColor now = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                            from.greenF() + (to.greenF() - from.greenF()) * t,
                                            from.blueF() + (to.blueF() - from.blueF()) * t);
        // The pulse rises to 1 at half time and falls back to 0. The star's size therefore goes
        // from 21 to 30 and back to 21, with 25.5 at a quarter of the time.
        const qreal pulse = t <= 0.5 ? t * 2 : (1 - t) * 2;
        p.star = std::pair{now, 30 * (0.7 + 0.3 * pulse)};
    }
    if (_args.subscriptionMode) {
        // The ticked users are stored as name@domain, so a contact without a name can never appear
        // ticked.
        const QString full = contact.name ? *contact.name + QLatin1Char('@') + contact.domainName : QString();
        p.subscribed = contact.name && _subscribed.count(full) > 0;
        p.subscriptionRoom =
            talvano::subscriptionLimit(_subscriptionKind) - static_cast<int>(_subscribed.size()) > 0;
    }
    return p;
}

void ContactGroups::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int offset = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    _rowsPainted = 0;
    const Design design = homeDesign(_container);
    const QColor rule = palette::border.colorFor(design);
    // Painting starts at the item under the top of the dirty area and stops below its bottom, so
    // the cost depends on what is visible and not on the length of the list.
    for (int i = std::max(0, itemAt(offset + dirty.top())); i >= 0 && i < itemCount(); ++i) {
        const Item& item = _items[i];
        const int height = itemHeight(item);
        if (height == 0) {
            continue;
        }
        const QRect row(0, item.top - offset, viewport()->width(), height);
        if (row.top() > dirty.bottom()) {
            break;
        }
        ++_rowsPainted;
        if (!item.tile) {
            paintGroup(painter, row, i);
            continue;
        }
        // The listener is added before paintOf() reads the current presence, and from then on a
        // change repaints this row.
        watchPresence(item.tile->contact());
        const ContactTile::Hit hovered = i == _hoverItem ? _hoverHit : ContactTile::Hit{};
        const bool sliding = _expansion.state() == QAbstractAnimation::Running;
        if (sliding) {
            // A row that is cut, or one whose lines are still being revealed, paints inside its part.
            painter.save();
            painter.setClipRect(row);
        }
        // The tile is always given its full height, even when the row is cut. The clip hides the
        // rest, so the contents stay in place during a slide and are not squeezed.
        item.tile->paint(painter, QRect(row.topLeft(), QSize(row.width(), item.tile->height())),
                         paintOf(item.tile->contact()), hovered);
        if (sliding) {
            painter.restore();
        }
        // The rule is drawn after the clip is lifted, on the last visible pixel line of the row.
        painter.fillRect(QRect(row.left() + 8, row.bottom(), row.width() - 16, 1), rule);
    }
}

QRect ContactGroups::groupPinLocal(int item, int width) const {
    const ContactGroup* group = groupAt(item);
    if (!group || !group->groupPin) {
        return {};
    }
    const QString text = QStringLiteral("[%1]").arg(*group->groupPin);
    // The width is measured with the query because the text is painted with the query highlighted.
    // Measuring and painting must use the same font and text.
    const int w = queryTextWidth(text, _args.query, contactNameFont()) + 4;
    // The pin ends 30 pixels from the right edge, leaving that space to the chevron. In a list 300
    // wide, a pin of 40 covers x from 230 up to 270.
    return QRect(width - 30 - w, (groupHeaderHeight - 20) / 2, w, 20);
}

QRect ContactGroups::groupBadgeLocal(int item, int width) const {
    const ContactGroup* group = groupAt(item);
    if (!group || unreadOfGroup(*group) <= 0) {
        return {};
    }
    const QRect pin = groupPinLocal(item, width);
    // The badge stands to the left of the pin, or takes the pin's place when there is none. With a
    // list width of 300 and a pin at 230, its right edge is 224 and it starts at 196.
    const int right = (pin.isNull() ? width - 1 - 30 : pin.left()) - 6;
    return QRect(right - 28, 10, 28, 20);
}

void ContactGroups::paintGroup(QPainter& painter, const QRect& row, int item) {
    const ContactGroup& group = _args.groups[_items[item].group];
    const Design design = homeDesign(_container);
    const QColor highlight = palette::alert.colorFor(design);
    const QColor grey = palette::grey.colorFor(design);
    painter.fillRect(row, palette::lightBackground.colorFor(design));
    painter.fillRect(QRect(row.left(), row.bottom(), row.width(), 1), palette::border.colorFor(design));
    const QRect pin = groupPinLocal(item, row.width()).translated(row.topLeft());
    // From here on right is the limit for the name. It moves left past the pin and then past the
    // badge, whichever of them exist.
    int right = (pin.isNull() ? row.right() - 30 : pin.left()) - 6;
    if (const QRect badge = groupBadgeLocal(item, row.width()); !badge.isNull()) {
        NewGroupMessage::paint(painter, badge.translated(row.topLeft()), unreadOfGroup(group), design);
        right = badge.left() + row.left() - 4;
    }
    const int nameWidth = std::min(250, queryTextWidth(group.displayName, _args.query, groupNameFont()) + 2);
    // The name gets at most 250 pixels and leaves 40 for the child count after it. With right at
    // 224 there is room for 172. The lower bound of 0 covers a very narrow list.
    const int shownName = std::min(nameWidth, std::max(0, right - 12 - 40));
    paintQueryText(painter, QRect(row.left() + 12, row.top(), shownName, groupHeaderHeight),
                   group.displayName, _args.query, QColor(Qt::black), groupNameFont(), highlight);
    const QString count = QString::number(group.childNum);
    painter.setFont(contactNameFont());
    painter.setPen(grey);
    painter.drawText(QRect(row.left() + 12 + shownName + 6, row.top(), 40, groupHeaderHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, count);
    if (!pin.isNull()) {
        // The pin lights up only where a click on it would place a call, which is not the case in
        // subscription mode.
        const bool hot = _hoverGroupPin && _hoverItem == item && !_args.subscriptionMode;
        paintQueryText(painter, pin, QStringLiteral("[%1]").arg(*group.groupPin), _args.query,
                       hot ? palette::primary.colorFor(design) : grey, contactNameFont(), highlight);
    }
    paintChevron(painter, QRect(row.right() - 24, row.top() + 12, 16, 16), groupReveal(_items[item].group),
                 grey);
}

void ContactGroups::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll range and page step depend on the viewport height, so they are worked out again.
    relayout();
}

void ContactGroups::scrollContentsBy(int, int) {
    // The rows are painted from the scroll value, so there are no child widgets to move and a
    // repaint is enough.
    viewport()->update();
}

void ContactGroups::repaintItem(int item) {
    // An index of -1, or a row hidden in a closed group, gives an empty rectangle, so callers can
    // pass the result of a search unchecked.
    const QRect rect = itemRect(item);
    if (!rect.isEmpty()) {
        viewport()->update(rect);
    }
}

void ContactGroups::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int item = itemAt(at.y() + verticalScrollBar()->value());
    ContactTile::Hit hit;
    bool groupPin = false;
    if (const ContactTile* tile = tileAt(item)) {
        hit = tile->hitAt(at - itemRect(item).topLeft(), viewport()->width(), unreadOf(tile->contact()));
    } else if (item >= 0) {
        groupPin = groupPinRect(item).contains(at);
    }
    // Nothing is repainted while the pointer stays on the same part. When it moves on, both the
    // item it left and the item it entered are drawn again.
    if (item != _hoverItem || hit != _hoverHit || groupPin != _hoverGroupPin) {
        repaintItem(_hoverItem);
        _hoverItem = item;
        _hoverHit = hit;
        _hoverGroupPin = groupPin;
        repaintItem(item);
        // The hand is shown over parts with an action of their own. A name counts only if the tile
        // has a number to call for it.
        const bool clickable =
            groupPin || hit.part == ContactTile::Part::lineValue || hit.part == ContactTile::Part::lineCopy ||
            hit.part == ContactTile::Part::number || hit.part == ContactTile::Part::star ||
            hit.part == ContactTile::Part::badge ||
            (hit.part == ContactTile::Part::name && tileAt(item) && tileAt(item)->callOf(hit));
        viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void ContactGroups::leaveEvent(QEvent* event) {
    // The row is repainted by its index before that index is cleared. The update is only queued,
    // so it already paints without the hover.
    repaintItem(_hoverItem);
    _hoverItem = -1;
    _hoverHit = {};
    QAbstractScrollArea::leaveEvent(event);
}

void ContactGroups::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const int item = itemAt(at.y() + verticalScrollBar()->value());
    if (item < 0) {
        return;
    }
    if (const ContactTile* tile = tileAt(item)) {
        clickTile(item,
                  tile->hitAt(at - itemRect(item).topLeft(), viewport()->width(), unreadOf(tile->contact())));
    } else {
        clickGroup(item, at);
    }
}

void ContactGroups::clickGroup(int item, const QPoint& at) {
    const ContactGroup& group = _args.groups[_items[item].group];
    // The pin is tested first and always ends the click, so a click on it never folds the group.
    if (groupPinRect(item).contains(at)) {
        if (!_args.subscriptionMode) {
            (void)_container.notifier(appStateControllerProvider).placeCall(CallDetails::group(group));
        }
        return;
    }
    if (isGroupLocked(item)) {
        return;
    }
    const std::pair key{group.contactType, group.id};
    // erase() returns how many keys it removed. If the group was open the key is now gone and open
    // is false; if nothing was removed the group is opening and its key is added.
    const bool open = !_openGroups.erase(key);
    if (open) {
        _openGroups.insert(key);
    }
    animateGroup(_items[item].group, open);
}

void ContactGroups::animateGroup(int group, bool open) {
    // The shared animation must be free before it gets a new target, so a slide still running
    // jumps to its end.
    finishExpansion();
    _expandingGroup = group;
    _expandingOpen = open;
    _expansion.setStartValue(open ? 0.0 : 1.0);
    _expansion.setEndValue(open ? 1.0 : 0.0);
    // The animation is started before the layout, because groupReveal() takes its value only while
    // it runs. The other order would show the final state for one layout.
    _expansion.start();
    relayout();
}

void ContactGroups::animateTile(int item, bool open) {
    finishExpansion();
    ContactTile* tile = tileAt(item);
    if (!tile || tile->subscriptionMode()) {
        return;
    }
    // Opened at once so that its lines exist; closed only when it has slid shut.
    if (open) {
        tile->setOpen(true);
    }
    _expandingItem = item;
    _expandingOpen = open;
    // The tile gets its start value by hand, so the layout below already uses the first step of
    // the slide.
    tile->setReveal(open ? 0.0 : 1.0);
    _expansion.setStartValue(open ? 0.0 : 1.0);
    _expansion.setEndValue(open ? 1.0 : 0.0);
    _expansion.start();
    relayout();
}

void ContactGroups::finishExpansion() {
    // Both indexes are negative when nothing slides, so this can be called at any time. It runs
    // when the animation ends by itself and also before a new slide or a rebuild.
    if (_expandingGroup < 0 && _expandingItem < 0) {
        return;
    }
    _expansion.stop();
    if (ContactTile* tile = tileAt(_expandingItem)) {
        // An empty reveal hands the row's height back to its open state. A closing row is marked
        // closed only now, since its lines were needed until the slide ended.
        tile->setReveal(std::nullopt);
        if (!_expandingOpen) {
            tile->setOpen(false);
        }
    }
    _expandingGroup = -1;
    _expandingItem = -1;
    relayout();
}

void ContactGroups::clickTile(int item, ContactTile::Hit hit) {
    ContactTile* tile = tileAt(item);
    // The contact is copied so that the actions below do not depend on the tile.
    const Contact contact = tile->contact();
    using P = ContactTile::Part;
    if (_args.subscriptionMode && hit.part != P::lineValue && hit.part != P::lineCopy) {
        // A click anywhere on the header ticks or unticks it; the lines of an open row keep
        // their call and copy actions.
        if (hit.part != P::none && hit.index < 0) {
            toggleSubscription(contact);
        }
        return;
    }
    switch (hit.part) {
    case P::name:
    case P::number:
        // A name or number without anything to call does nothing, and in particular does not
        // unfold the row.
        if (const auto number = tile->callOf(hit)) {
            placeCall(contact, *number);
        }
        return;
    case P::badge:
        showChat(contact);
        return;
    case P::star:
        tapStar(item);
        return;
    case P::lineValue: {
        const auto& line = tile->lines()[hit.index];
        // An email line opens a new message. Other lines place a call if they carry a number, and
        // the rest ignore the click.
        if (line.kind == ContactTile::LineKind::email) {
            openEmail(line.text);
        } else if (line.call) {
            placeCall(contact, *line.call);
        }
        return;
    }
    case P::lineCopy:
        QGuiApplication::clipboard()->setText(tile->lines()[hit.index].copyText);
        return;
    case P::header:
    case P::icon:
    case P::pin:
    case P::chevron:
        // The open state is read before animateTile() is entered, so the row slides towards the
        // opposite of what it was at the click.
        animateTile(item, !tile->isOpen());
        return;
    case P::checkbox:
    case P::none:
        return;
    }
}

void ContactGroups::tapStar(int item) {
    if (_starContact) {
        return; // one pulse at a time; the next tap counts once it has ended
    }
    const ContactTile* tile = tileAt(item);
    const auto favs = _favourites.find(tile->contact().contactType);
    // Only the state before the tap is recorded here. The favourite itself is changed when the 400
    // millisecond pulse ends, in the handler connected in the constructor.
    _starWasLit = favs != _favourites.end() && favs->second.count(tile->contact().id) > 0;
    _starContact = tile->contact();
    _star.setDuration(400);
    _star.start();
}

void ContactGroups::toggleSubscription(const Contact& contact) {
    if (!contact.name || contact.name->isEmpty()) {
        return;
    }
    auto& buddies = _container.notifier(buddyStorageProvider(_subscriptionKind));
    // The notifier is asked directly, not the copy kept for painting, so the decision rests on its
    // current set.
    const bool subscribed = buddies.checkIfContactSubscribed(contact);
    const bool room =
        talvano::subscriptionLimit(_subscriptionKind) - static_cast<int>(buddies.state().size()) > 0;
    // Room matters only for adding: with a limit of 10 and 10 users ticked, an eleventh is
    // refused, but any of the ten can still be unticked.
    if (!subscribed && !room) {
        return;
    }
    buddies.changeContactSubState(contact);
}

void ContactGroups::placeCall(const Contact& contact, const CallNumber& number) {
    CallDetails details;
    details.contact = contact;
    details.number = number;
    (void)_container.notifier(appStateControllerProvider).placeCall(details);
}

void ContactGroups::showChat(const Contact& contact) {
    platform::spawn(_container.notifier(chatsProvider).showChat(contact), _container.logger(),
                    QStringLiteral("show chat"));
}

void ContactGroups::sendFile(const Contact& contact) {
    const ContactFileSending sending = _container.read(contactFileSendingProvider);
    // The conditions are checked here again, since the menu's disabled entry reflects only the
    // moment the menu was opened.
    if (!sending.isAvailable() || !contact.name) {
        return;
    }
    // Only one transfer may run at a time, so the user is told before being asked to pick a file.
    if (!sending.canShowSingleFileTransferWindow(_container)) {
        const auto texts = _container.read(localizationsProvider);
        const auto icons = _container.read(iconStorageProvider);
        simpleAlert(window(), AlertKit{texts.get(), &icons->x16(), AlertStyle::of(homeDesign(_container))},
                    AlertType::error, texts->fileTransferCannotSendFile(),
                    texts->fileTransferOnlyOneFileTransferAtATime());
        return;
    }
    const DesktopServices desktop = _container.read(desktopServicesProvider);
    if (!desktop.chooseFile) {
        return;
    }
    // The login is copied out because the callback may run after the contact behind the reference
    // is gone.
    const QString login = *contact.name;
    desktop.chooseFile(this, QString(),
                       [list = QPointer<ContactGroups>(this), sending, login](std::optional<QString> path) {
                           // The list can be destroyed while the file dialog is open, so it is
                           // reached through a guarded pointer. A cancelled dialog gives no path
                           // and ends here quietly.
                           if (!list || !path || path->isEmpty()) {
                               return;
                           }
                           // Only the last part of the path is checked, so characters in folder
                           // names do not stop the transfer.
                           if (!isSendableFileName(QFileInfo(*path).fileName())) {
                               const auto texts = list->_container.read(localizationsProvider);
                               const auto icons = list->_container.read(iconStorageProvider);
                               simpleAlert(list->window(),
                                           AlertKit{texts.get(), &icons->x16(),
                                                    AlertStyle::of(homeDesign(list->_container))},
                                           AlertType::error, texts->fileTransferCannotSendFile(),
                                           texts->fileTransferNameHasControlCharacters());
                               return;
                           }
                           sending.newFileForTransfer(list->_container, login, *path);
                       });
}

void ContactGroups::openEmail(const QString& address) {
    const auto texts = _container.read(localizationsProvider);
    const QUrl url = newEmailUrl(address, texts->emailNoSubject());
    // A false result means the system did not open the address. The user gets no message, only the
    // log does.
    if (!QDesktopServices::openUrl(url)) {
        _container.logger().error(QStringLiteral("Could not launch email ") + url.toString());
    }
}

void ContactGroups::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = event->pos();
    const int item = itemAt(at.y() + verticalScrollBar()->value());
    if (item < 0) {
        return;
    }
    if (const ContactTile* tile = tileAt(item)) {
        openTileMenu(
            item, tile->hitAt(at - itemRect(item).topLeft(), viewport()->width(), unreadOf(tile->contact())),
            event->globalPos());
    } else {
        openGroupMenu(item, event->globalPos());
    }
    event->accept();
}

void ContactGroups::openTileMenu(int item, ContactTile::Hit hit, const QPoint& global) {
    const ContactTile* tile = tileAt(item);
    // Whether a menu exists depends on the part that was clicked, and the tile decides that.
    if (!tile->hasMenuAt(hit)) {
        return;
    }
    // An earlier menu is closed before the new one replaces it in _menu. The menus delete
    // themselves on closing.
    if (_menu) {
        _menu->close();
    }
    const auto texts = _container.read(localizationsProvider);
    const auto icons = _container.read(iconStorageProvider);
    const Design design = homeDesign(_container);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("contactMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu stays open after this method returns, and a rebuild may destroy the tile meanwhile.
    // The actions therefore capture a copy of the contact.
    const Contact contact = tile->contact();
    // Chat and file sending are for domain users only.
    if (contact.contactType == ContactType::domainUsers) {
        QAction* chat = menu->addAction(texts->chat());
        if (icons && icons->isInstalled()) {
            chat->setIcon(
                QIcon(cachedPicture(icons->x16().message(), palette::text.colorFor(design), QSize(16, 16))));
        }
        connect(chat, &QAction::triggered, this, [this, contact] { showChat(contact); });
        QAction* send = menu->addAction(style()->standardIcon(QStyle::SP_ArrowUp), texts->sendFile());
        send->setEnabled(contact.name && !contact.name->isEmpty() &&
                         _container.read(contactFileSendingProvider).isAvailable());
        connect(send, &QAction::triggered, this, [this, contact] { sendFile(contact); });
    }
    _menu = menu;
    menu->popup(global);
}

void ContactGroups::openGroupMenu(int item, const QPoint& global) {
    if (_args.subscriptionMode) {
        return; // the settings page's list offers no transfer
    }
    // The group is copied for the same reason: _args can be replaced while the menu is open.
    const ContactGroup group = *groupAt(item);
    if (_menu) {
        _menu->close();
    }
    const auto texts = _container.read(localizationsProvider);
    const auto icons = _container.read(iconStorageProvider);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("groupMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* transfer = menu->addAction(texts->activeCallsStartTransfer());
    if (icons && icons->isInstalled()) {
        transfer->setIcon(QIcon(cachedPicture(
            icons->x16().callTransfer(), palette::text.colorFor(homeDesign(_container)), QSize(16, 16))));
    }
    // Nothing to choose from without a call: the dialog would list nothing.
    transfer->setEnabled(!_container.read(parlokit::appCallStateProvider).activeCalls.isEmpty());
    connect(transfer, &QAction::triggered, this,
            [this, group] { transferToAlert(window(), _container, group); });
    _menu = menu;
    menu->popup(global);
}

bool ContactGroups::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int item = itemAt(help->pos().y() + verticalScrollBar()->value());
        // Group headers have no tile and so no tooltip. They fall through to the code that hides
        // one still showing from another row.
        if (const ContactTile* tile = tileAt(item)) {
            const auto hit = tile->hitAt(help->pos() - itemRect(item).topLeft(), viewport()->width(),
                                         unreadOf(tile->contact()));
            const QString tip = tile->tooltipOf(hit);
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, viewport());
                return true;
            }
        }
        QToolTip::hideText();
        // The event is marked as ignored but reported as handled, so the base class does not show
        // a tooltip of its own.
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace talvano
