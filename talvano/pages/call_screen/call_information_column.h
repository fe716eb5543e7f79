#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "parlokit/models/call.h"
#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/state/call_details.h"

#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace talvano {

class CallStateBadge;

// Who a single call is with, its state badge and its answer and hang-up buttons. The call
// view drops it whenever video starts and makes a new one when video stops, so it keeps its
// watches itself: they end with it.
class CallInformationColumn : public QWidget {
    Q_OBJECT
public:
    CallInformationColumn(platform::ProviderContainer& container, QString callId, QWidget* parent = nullptr);

    const QString& callId() const { return _callId; }
    CallStateBadge* badge() const { return _badge; }
    // The picture of the contact's kind; none while the kind has none.
    QWidget* contactKind() const { return _kind; }
    // How many watches the column holds; for tests.
    std::size_t watchCount() const { return _watch.size(); }

private:
    void showCall(const parlokit::Call& call);
    void showDetails(const CallDetails& details);
    void rebuildButtons(parlokit::CallState state);

    platform::ProviderContainer& _container;
    QString _callId;
    QWidget* _card = nullptr;
    QHBoxLayout* _cardRow = nullptr;
    QWidget* _kind = nullptr;
    QLabel* _name = nullptr;
    QWidget* _reinvite = nullptr;
    CallStateBadge* _badge = nullptr;
    QWidget* _buttons = nullptr;
    QHBoxLayout* _buttonRow = nullptr;
    std::optional<parlokit::CallState> _shownState;
    platform::ViewWatch _watch{this, _container};
};

} // namespace talvano
