#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "pbxrest/vats_api/call_history.h"
#include "platform/state/state.h"
#include "talvano/models/contact.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QLabel;

namespace talvano {

class CallBatchControlButton;
class HistoryCallIcon;
class PlayerControls;
class SafeTileQueryString;

// The contact maps a page of history entries is resolved against, read once per page: each
// read of a map is a copy of it.
struct HistoryContactBooks {
    static HistoryContactBooks read(platform::ProviderContainer& container);

    // The contact of a history entry, looked up in the maps; the placeholder named by the
    // caller's number when they hold none.
    Contact resolve(const pbxrest::CallHistory& entry) const;

    std::map<QString, Contact> usersByLogin;
    std::map<std::int64_t, Contact> domainById;
    std::map<std::int64_t, Contact> personalById;
    QString domainName;
};

// One call of a history list: the caller, the date and the duration with the call's icon;
// opened, the contact's position and presence, the record player and the call-back button.
// The header's pieces are made when the entry first shows or is asked for them: a long list
// shows few of its entries.
class HistoryEntry : public QWidget {
    Q_OBJECT
public:
    HistoryEntry(platform::ProviderContainer& container, const HistoryContactBooks& books,
                 pbxrest::CallHistory entry, const QString& query, bool open,
                 std::function<void(const QString& id, bool open)> onToggle, QWidget* parent = nullptr);

    const pbxrest::CallHistory& entry() const { return _entry; }
    const Contact& contact() const { return _contact; }
    bool isOpen() const { return _details != nullptr; }
    void setOpen(bool open);

    HistoryCallIcon* callIcon();
    SafeTileQueryString* title();
    QString subtitle() const;
    // Present only while open.
    PlayerControls* player() const { return _player; }
    CallBatchControlButton* callButton() const { return _callButton; }
    QWidget* details() const { return _details; }
    QString presenceText() const;
    QString positionText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader();
    void buildDetails();
    void placeHeader();

    platform::ProviderContainer& _container;
    pbxrest::CallHistory _entry;
    Contact _contact;
    std::function<void(const QString&, bool)> _onToggle;
    QString _query;
    // The date and duration, formatted on first use: formatting a date is dear.
    mutable std::optional<QString> _subtitle;
    QColor _subtitleColor;
    HistoryCallIcon* _icon = nullptr;
    SafeTileQueryString* _title = nullptr;
    std::optional<QPixmap> _kindPicture;
    QWidget* _details = nullptr;
    PlayerControls* _player = nullptr;
    CallBatchControlButton* _callButton = nullptr;
    QLabel* _presence = nullptr;
    QLabel* _position = nullptr;
    platform::Subscription _presenceWatch;
};

} // namespace talvano
