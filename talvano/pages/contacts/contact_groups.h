#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/models/contact_group.h"
#include "talvano/pages/contacts/contact_tile.h"
#include "talvano/pages/contacts/new_contact_message.h"
#include "talvano/state/sip_notification_type.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QVariantAnimation>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QMenu>

namespace talvano {

// A list of contact groups, each an expandable tile over its contact rows, or (without groups)
// a plain list of contact rows. Only the rows on screen are drawn; one click handler serves
// them all. It keeps the scroll position and the set of contacts whose rows are open.
class ContactGroups : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int groupHeaderHeight = 40;

    struct Args {
        QList<ContactGroup> groups;
        // Set for the favourites and the online list: rows without group tiles.
        std::optional<QList<Contact>> contacts;
        std::optional<QString> query;
        bool subscriptionMode = false;
        // Every group tile open and locked (the expand-all toggle or a search).
        bool allOpen = false;
        // Flat lists: every row built open (the expand-all toggle).
        bool rowsExpanded = false;
    };

    explicit ContactGroups(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ~ContactGroups() override;

    // Shows the list anew; open rows and the scroll position stay, group tiles are built again
    // when "all open" changed.
    void showGroups(Args args);

    // What is listed, top to bottom: group tiles and contact rows.
    int itemCount() const { return static_cast<int>(_items.size()); }
    // Whether a group or a row is sliding open or shut just now.
    bool isExpanding() const { return _expansion.state() == QAbstractAnimation::Running; }
    const ContactGroup* groupAt(int item) const;
    ContactTile* tileAt(int item) const;
    int findContact(const Contact& contact) const;
    int findGroup(const QString& displayName) const;
    bool isGroupOpen(int item) const;
    bool isGroupLocked(int item) const;
    // In viewport coordinates, scrolled to the item first when asked.
    QRect itemRect(int item) const;
    QRect partRect(int item, ContactTile::Hit part) const;
    // The group header's extension action.
    QRect groupPinRect(int item) const;
    // The group header's unread-messages badge; empty while its members have none.
    QRect groupBadgeRect(int item) const;
    void scrollToItem(int item);
    // Opens or closes a contact row as a click on its header does.
    void setRowOpen(int item, bool open);
    const std::set<Contact>& openRows() const { return _openRows; }
    QMenu* openMenu() const { return _menu.data(); }
    // The rows the last frame drew (what a change cost).
    int rowsPainted() const { return _rowsPainted; }
    int contentHeight() const { return _contentHeight; }
    // In subscription mode: the kind the settings page chose, whose users are ticked.
    SipNotificationType subscriptionKind() const { return _subscriptionKind; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Item {
        int group = -1;                    // the group's index in _args.groups
        std::unique_ptr<ContactTile> tile; // set for a contact row
        int top = 0;
        int shown = 0; // the height on screen: less while its group opens or closes
    };

    void build();
    void relayout();
    int itemAt(int contentY) const;
    int itemHeight(const Item& item) const;
    bool groupOpen(int group) const;
    // 1 open, 0 closed, between them while the group slides open or shut.
    double groupReveal(int group) const;
    void animateGroup(int group, bool open);
    void animateTile(int item, bool open);
    // Ends a running open or close at its end state.
    void finishExpansion();
    ContactTilePaint paintOf(const Contact& contact);
    std::int64_t unreadOf(const Contact& contact) const;
    std::int64_t unreadOfGroup(const ContactGroup& group) const;
    void watchPresence(const Contact& contact);
    void clickTile(int item, ContactTile::Hit hit);
    void clickGroup(int item, const QPoint& local);
    void tapStar(int item);
    void toggleSubscription(const Contact& contact);
    void watchSubscriptions();
    void openTileMenu(int item, ContactTile::Hit hit, const QPoint& global);
    void openGroupMenu(int item, const QPoint& global);
    void placeCall(const Contact& contact, const CallNumber& number);
    void showChat(const Contact& contact);
    void sendFile(const Contact& contact);
    void openEmail(const QString& address);
    void repaintItem(int item);
    void paintGroup(QPainter& painter, const QRect& row, int item);
    QRect groupPinLocal(int item, int width) const;
    QRect groupBadgeLocal(int item, int width) const;

    platform::ProviderContainer& _container;
    Args _args;
    std::vector<Item> _items;
    // Groups the user opened, by book and id; all are open while "all open" holds.
    std::set<std::pair<ContactType, std::int64_t>> _openGroups;
    std::set<Contact> _openRows;
    bool _lastAllOpen = false;
    bool _built = false;
    int _contentHeight = 0;
    int _rowsPainted = 0;
    // Favourites per book as read when the rows were built; a star toggle updates them.
    std::map<ContactType, std::set<std::int64_t>> _favourites;
    UnreadByChat _unread;
    std::map<Contact, platform::Subscription> _presence;
    // Subscription mode: the chosen kind (watched) and its subscribed users.
    SipNotificationType _subscriptionKind = SipNotificationType::presence;
    platform::Subscription _kindWatch;
    platform::Subscription _buddies;
    std::set<QString> _subscribed;
    // The hovered item and part.
    int _hoverItem = -1;
    ContactTile::Hit _hoverHit;
    bool _hoverGroupPin = false;
    QPointer<QMenu> _menu;
    // The one group or row that is opening or closing.
    QVariantAnimation _expansion;
    int _expandingGroup = -1;
    int _expandingItem = -1;
    bool _expandingOpen = false;
    // The star that pulses and its row's contact.
    QVariantAnimation _star;
    std::optional<Contact> _starContact;
    bool _starWasLit = false;
    platform::ViewWatch _watch{this, _container};
};

} // namespace talvano
