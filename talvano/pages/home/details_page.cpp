/*
 * Borrows the widget that detailsProvider holds and shows it in a layout without margins. showView
 * returns the earlier view through handBack before it takes the next, and the destructor does the
 * same.
 */
#include "talvano/pages/home/details_page.h"

#include "talvano/state/interface_state_holders.h"

#include <QVBoxLayout>

namespace talvano {

DetailsPage::DetailsPage(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _watch(this, container) {
    setObjectName(QStringLiteral("DetailsPage"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _watch.watch(detailsProvider, [this](const QPointer<QObject>& object) { showView(object.data()); });
}

DetailsPage::~DetailsPage() {
    // The view is still a child here; left in place, QWidget's destructor would delete it.
    handBack();
}

void DetailsPage::showView(QObject* object) {
    auto* view = qobject_cast<QWidget*>(object);
    if (view == _view.data()) {
        return;
    }
    handBack();
    if (!view) {
        return;
    }
    _view = view;
    _viewParent = view->parentWidget();
    layout()->addWidget(view);
    view->show();
}

void DetailsPage::handBack() {
    if (!_view) {
        return;
    }
    QWidget* view = _view.data();
    _view = nullptr;
    layout()->removeWidget(view);
    view->hide();
    // If the former parent has gone, its pointer is null and the view stays hidden without a
    // parent.
    view->setParent(_viewParent.data());
}

} // namespace talvano
