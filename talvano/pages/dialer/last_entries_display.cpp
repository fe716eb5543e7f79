/*
 * Lists the recent calls on a sliding card and lets the user redial one. The constructor copies
 * the call list, builds the scroll area and close button, subscribes to changes and fills the
 * rows; a later change replaces the copy and runs the same rebuild, which empties the row layout
 * and fills it again. Closing and redialling both run the slide backward. The animation is passed
 * in and not owned here, so it must stay alive as long as the card can be used.
 */
#include "talvano/pages/dialer/last_entries_display.h"

#include "talvano/icons/svg_image_widget.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/state/app_state_notifier.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace talvano {

LastEntriesDisplay::LastEntriesDisplay(platform::ProviderContainer& container, QVariantAnimation* animation,
                                       QWidget* parent)
    : QFrame(parent), _container(container), _animation(animation),
      _copy(container.read(lastCallDetailsProvider)) {
    const CallViewKit kit = callViewKit(container);
    // The style sheet below selects by this name. Without the name part it would also hit QLabel
    // and QScrollArea children, since both derive from QFrame.
    setObjectName(QStringLiteral("lastEntriesDisplay"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QFrame#lastEntriesDisplay { background: white; border-radius: 6px; }"));
    // A raised card.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list = new QWidget(scroll);
    _list->setObjectName(QStringLiteral("lastEntriesList"));
    _list->setStyleSheet(QStringLiteral("QWidget#lastEntriesList { background: white; }"));
    _rows = new QVBoxLayout(_list);
    _rows->setContentsMargins(12, 0, 12, 0);
    _rows->setSpacing(0);
    // The scroll area takes ownership of the list here. The list already has its layout, which Qt
    // asks for before this call.
    scroll->setWidget(_list);
    column->addWidget(scroll, 1);
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("closeRecentCalls"));
    _close->setAutoRaise(true);
    _close->setCursor(Qt::PointingHandCursor);
    _close->setIcon(kit.icons.x16().tickDown().icon(kit.colors.grey(), QSize(16, 16)));
    column->addWidget(_close, 0, Qt::AlignHCenter);
    // A stopped animation that is started backward begins at its end value and runs down to its
    // start. If it is already running, start() does nothing and the new direction alone turns it
    // round.
    connect(_close, &QToolButton::clicked, this, [this] {
        _animation->setDirection(QAbstractAnimation::Backward);
        _animation->start();
    });
    // A change that arrives during the slide is not copied, so rows are neither deleted nor
    // created while the card moves. The next change that finds the card at rest brings the copy up
    // to date.
    _recent = container.listen(lastCallDetailsProvider, [this](const LastCallDetails& next) {
        if (_animation->state() == QAbstractAnimation::Running) {
            return;
        }
        _copy = next;
        rebuild();
    });
    // Fills the rows from the copy taken in the initialiser list, without waiting for a change.
    rebuild();
}

// Finds the buttons by the name rebuild() gives them, so the two must match. The order follows
// from rebuild() creating the newest row first, as findChildren walks the children in that order.
QList<QToolButton*> LastEntriesDisplay::callButtons() const {
    QList<QToolButton*> buttons;
    for (auto* b : _list->findChildren<QToolButton*>(QStringLiteral("redial"))) {
        buttons << b;
    }
    return buttons;
}

// The slide starts before the call is placed. A list change raised during placeCall() then finds
// the animation running and is skipped; otherwise rebuild() would delete the row whose button is
// still delivering its click.
void LastEntriesDisplay::redial(const CallDetails& details) {
    _animation->setDirection(QAbstractAnimation::Backward);
    _animation->start();
    (void)_container.notifier(appStateControllerProvider).placeCall(details);
}

void LastEntriesDisplay::rebuild() {
    const CallViewKit kit = callViewKit(_container);
    // takeAt() only detaches the item, so widget and item are deleted separately, the widget first
    // because it is reached through the item. For a stretch widget() is null, and deleting null
    // does nothing.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_copy.empty()) {
        auto* empty = new QWidget(_list);
        auto* column = new QVBoxLayout(empty);
        column->addStretch();
        column->addWidget(kit.icons.x16().mainMenuCallHistory().svg(kit.colors.grey(), BoxFit::contain, 32,
                                                                    32, false, empty),
                          0, Qt::AlignHCenter);
        auto* text = new QLabel(kit.texts->dialNoRecentCalls(), empty);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(kit.colors.grey().name()));
        column->addWidget(text);
        column->addStretch();
        // The placeholder takes the full height, and the early return skips the tail and stretch
        // used below real rows.
        _rows->addWidget(empty, 1);
        return;
    }
    // Newest first, dividers between, one empty row at the end.
    for (auto it = _copy.rbegin(); it != _copy.rend(); ++it) {
        const auto& [placedAt, details] = *it;
        // The divider goes in front of each row but the first: three calls give row, divider, row,
        // divider, row.
        if (it != _copy.rbegin()) {
            auto* divider = new QFrame(_list);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(kit.colors.border().name()));
            _rows->addWidget(divider);
        }
        auto* row = new QWidget(_list);
        row->setObjectName(QStringLiteral("recentCallRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        auto* call = new QToolButton(row);
        call->setObjectName(QStringLiteral("redial"));
        call->setAutoRaise(true);
        call->setCursor(Qt::PointingHandCursor);
        call->setIconSize(QSize(24, 24));
        call->setIcon(kit.icons.x24().callAudio().icon(kit.colors.positive(), QSize(24, 24)));
        // The click handler needs its own copy: details refers into _copy, which the next accepted
        // change replaces.
        const CallDetails target = details;
        connect(call, &QToolButton::clicked, this, [this, target] { redial(target); });
        line->addWidget(call);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(details.contact.displayName, row);
        name->setObjectName(QStringLiteral("recentCallName"));
        // A name that contains markup is shown literally and not rendered as rich text.
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        texts->addWidget(name);
        auto* when = new QHBoxLayout;
        when->setSpacing(4);
        when->addWidget(kit.icons.x16().clock().svg(kit.colors.grey(), BoxFit::contain, 12, 12, false, row));
        auto* time = new QLabel(kit.texts->formatDate(placedAt, QStringLiteral("HH:mm:ss")), row);
        time->setObjectName(QStringLiteral("recentCallTime"));
        time->setStyleSheet(QStringLiteral("color: %1;").arg(kit.colors.grey().name()));
        when->addWidget(time);
        when->addStretch();
        texts->addLayout(when);
        line->addLayout(texts, 1);
        _rows->addWidget(row);
    }
    auto* tail = new QWidget(_list);
    tail->setFixedHeight(40);
    _rows->addWidget(tail);
    // Takes up the spare height, so a short list stays at the top of the card.
    _rows->addStretch();
}

} // namespace talvano
