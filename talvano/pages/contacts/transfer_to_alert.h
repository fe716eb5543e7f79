#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/models/contact_group.h"

#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace talvano {

class AlertDialog;

// The active calls as cards: the kind icon and name of the far end and the talk time, each
// following its call; a click passes the call's id on.
class CallChooser : public QWidget {
    Q_OBJECT
public:
    CallChooser(platform::ProviderContainer& container, std::function<void(const QString&)> onSelected,
                QWidget* parent = nullptr);

    // The cards in order, each named by its call id.
    QList<QPushButton*> entries() const;

private:
    void showCalls(const QStringList& ids);

    platform::ProviderContainer& _container;
    std::function<void(const QString&)> _onSelected;
    QVBoxLayout* _column;
    QWidget* _scroll;
    QMap<QString, QPushButton*> _cards;
    QStringList _ids;
    platform::ViewWatch _watch{this, _container};
};

// "Choose call to transfer" over the window. Choosing a call closes the dialog and
// blind-transfers that call to the group's extension when one is given.
AlertDialog* transferToAlert(QWidget* window, platform::ProviderContainer& container,
                             std::optional<ContactGroup> group = std::nullopt);

} // namespace talvano
