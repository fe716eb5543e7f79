#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"

#include <QPointer>
#include <QWidget>

namespace talvano {

// The right pane: the view of detailsProvider on a black ground, or plain black. The view
// stays its owner's: when another takes its place or the pane goes, it is handed back.
class DetailsPage : public QWidget {
public:
    explicit DetailsPage(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ~DetailsPage() override;

    // The view shown, or null.
    QWidget* view() const { return _view.data(); }

private:
    void showView(QObject* object);
    void handBack();

    QPointer<QWidget> _view;
    QPointer<QWidget> _viewParent;
    platform::ViewWatch _watch;
};

} // namespace talvano
