#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "talvano/state/call_details_providers.h"

#include <QFrame>

class QVariantAnimation;
class QVBoxLayout;
class QToolButton;

namespace talvano {

// The card of the calls placed since start, newest first, sliding up over the dial pane.
// Its list is a copy of the recent calls, replaced when they change while the card is
// not moving.
class LastEntriesDisplay : public QFrame {
    Q_OBJECT
public:
    // animation: the dial pane's slide, 0 = one card height below its place, 1 = in place.
    LastEntriesDisplay(platform::ProviderContainer& container, QVariantAnimation* animation,
                       QWidget* parent = nullptr);

    const LastCallDetails& entries() const { return _copy; }
    // The rows' call buttons, newest entry first.
    QList<QToolButton*> callButtons() const;
    QToolButton* closeButton() const { return _close; }

private:
    void rebuild();
    void redial(const CallDetails& details);

    platform::ProviderContainer& _container;
    QVariantAnimation* _animation;
    LastCallDetails _copy;
    QWidget* _list;
    QVBoxLayout* _rows;
    QToolButton* _close;
    platform::Subscription _recent;
};

} // namespace talvano
