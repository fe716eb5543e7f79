#include "talvano/pages/talvano_screen/talvano_screen.h"

#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"

#include <QEvent>
#include <QHBoxLayout>

namespace talvano {

namespace {

QColor lightLineColor(platform::ProviderContainer& container) {
    const auto design = container.read(designStorageProvider);
    return design && design->isInstalled() ? design->colors().border()
                                           : palette::border.colorFor(Design::korvel);
}

} // namespace

TalvanoScreen::TalvanoScreen(platform::ProviderContainer& container, DetailsPageBuilder detailsPage,
                             QWidget* parent)
    : RouteShell(parent), _container(container), _detailsPage(std::move(detailsPage)) {
    // The left pane holds the keyboard focus of the window's shortcuts while the pointer is over it.
    _left.setObjectName(QStringLiteral("AppFocus"));
    _left.setFocusPolicy(Qt::StrongFocus);
    _left.setFixedWidth(leftPaneWidth);
    _left.installEventFilter(this);
    _divider.setFixedWidth(1);
    _divider.setAutoFillBackground(true);
    QPalette line = _divider.palette();
    line.setColor(QPalette::Window, lightLineColor(container));
    _divider.setPalette(line);

    auto* leftLayout = new QHBoxLayout(&_left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(&_pages);
    leftLayout->addWidget(&_divider);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(&_left);
    layout->addStretch(1);

    _hidden = container.listen(isDetailsPanelHidden, [this](bool, bool hidden) { showDetails(!hidden); },
                               {.fireImmediately = true});
}

TalvanoScreen::~TalvanoScreen() {
    _hidden = {};
    delete _details.data();
}

void TalvanoScreen::showDetails(bool shown) {
    _divider.setVisible(shown);
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    if (shown && !_details && _detailsPage) {
        auto page = _detailsPage();
        if (page) {
            _details = page.release();
            // The pane gets the width right of the page and nothing more: a window too narrow
            // for both (an operator's window that is not maximised) leaves it no room rather
            // than squeezing the page under it.
            _details->setSizePolicy(QSizePolicy::Ignored, _details->sizePolicy().verticalPolicy());
            _details->setMinimumWidth(0);
            // Replaces the stretch that keeps the left pane alone at the left.
            delete layout->takeAt(1);
            layout->addWidget(_details, 1);
        }
    } else if (!shown && _details) {
        delete _details.data();
        layout->addStretch(1);
    }
}

bool TalvanoScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &_left && event->type() == QEvent::Enter) {
        QWidget* focused = focusWidget();
        if (!focused || (focused != &_left && !_left.isAncestorOf(focused))) {
            _left.setFocus(Qt::MouseFocusReason);
        }
    }
    return RouteShell::eventFilter(watched, event);
}

} // namespace talvano
