/*
 * Keeps one line edit and a shared search text equal in both directions, and draws the field's
 * look from three flags. Typing, dropping and clearing all change the line edit, whose signal
 * publishes the new text; a change made elsewhere arrives through the watch and is put into the
 * edit. Focus, text and drag handlers set their flag first and then call restyle(), which reads
 * the flags together, so the order must stay that way.
 */
#include "talvano/pages/contacts/search_number.h"

#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/styles/palette.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QToolButton>

namespace talvano {

SearchNumber::SearchNumber(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _design(homeDesign(container)), _field(new QLineEdit(this)),
      _clear(new QToolButton(_field)) {
    setObjectName(QStringLiteral("searchNumber"));
    const auto texts = container.read(localizationsProvider);
    const auto icons = container.read(iconStorageProvider);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _field->setObjectName(QStringLiteral("searchNumberField"));
    _field->setPlaceholderText(texts->numberSearch());
    _field->setFixedHeight(32);
    _field->setAcceptDrops(false); // drops are handled below, copy only
    setAcceptDrops(true);
    // The line edit's focus and size changes reach this class only through the filter; without it
    // the focused background and the place of the cross would go stale.
    _field->installEventFilter(this);
    if (icons && icons->isInstalled()) {
        _field->addAction(icons->x16().search().icon(palette::grey.colorFor(_design), QSize(16, 16)),
                          QLineEdit::LeadingPosition);
        _clear->setIcon(icons->x16().cross().icon(palette::grey.colorFor(_design), QSize(14, 14)));
    } else {
        _clear->setText(QStringLiteral("\u00D7"));
    }
    _clear->setObjectName(QStringLiteral("searchNumberClear"));
    _clear->setAutoRaise(true);
    _clear->setCursor(Qt::PointingHandCursor);
    // A click on the cross leaves the keyboard focus in the field, so the user can type on at
    // once.
    _clear->setFocusPolicy(Qt::NoFocus);
    _clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    row->addWidget(_field);
    // Start: the search that was active when the view was last shown.
    const QString current = container.read(searchQueryProvider);
    // Filled before the signal is connected, so restoring the old search publishes nothing;
    // _hasText therefore has to be set by hand.
    _field->setText(current);
    _hasText = !current.isEmpty();
    connect(_field, &QLineEdit::textChanged, this, &SearchNumber::textChanged);
    // The shared text may change elsewhere (a page that resets the search): the field follows it.
    _watch.watch(searchQueryProvider, [this](const QString& query) {
        // Ends the echo: the field's own edit comes back here with an equal text, and setting it
        // again would move the cursor to the end.
        if (_field->text() != query) {
            _field->setText(query);
        }
    });
    connect(_clear, &QToolButton::clicked, this, [this] {
        _field->clear();
        _container.notifier(searchQueryProvider).setState(QString());
        _hasText = false;
        restyle();
    });
    restyle();
}

void SearchNumber::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        _field->setPlaceholderText(_container.read(localizationsProvider)->numberSearch());
    }
    QWidget::changeEvent(event);
}

void SearchNumber::textChanged(const QString& text) {
    _hasText = !text.isEmpty();
    _container.notifier(searchQueryProvider).setState(text);
    restyle();
}

// A filled field stays white after losing the focus; only an empty, unfocused one takes the light
// background.
QColor SearchNumber::background() const {
    return _focused || _hasText ? QColor(Qt::white) : palette::lightBackground.colorFor(_design);
}

QColor SearchNumber::borderColor() const {
    return _dragOver ? palette::alert.colorFor(_design) : palette::border.colorFor(_design);
}

void SearchNumber::restyle() {
    _clear->setVisible(_hasText);
    // The cross is a square as high as the field inside its border: a height of 32 gives 30 with
    // the 1 px border and 28 with the 2 px one of a drag. In a field 200 wide the larger one
    // starts at 200 - 30 - 4 = 166. The same size is reserved as right text margin while there is
    // text.
    const int size = _field->height() - 2 * borderWidth();
    _clear->setGeometry(_field->width() - size - 4, borderWidth(), size, size);
    _field->setTextMargins(0, 0, _hasText ? size : 0, 0);
    _field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: %2px solid %3; border-radius: 0; "
                       "padding-left: 4px; color: %4; }")
            .arg(background().name(QColor::HexArgb))
            .arg(borderWidth())
            .arg(borderColor().name(QColor::HexArgb))
            .arg(palette::text.colorFor(_design).name()));
}

bool SearchNumber::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            _focused = event->type() == QEvent::FocusIn;
            restyle();
            break;
        case QEvent::Resize:
            restyle();
            break;
        default:
            break;
        }
    }
    // The events are only observed: the base call returns false, so the line edit still handles
    // them itself.
    return QWidget::eventFilter(watched, event);
}

void SearchNumber::dragEnterEvent(QDragEnterEvent* event) {
    acceptCopy(event);
    // Only a drag the field takes lights the border: a refused one is never told it left.
    _dragOver = event->isAccepted();
    restyle();
}

void SearchNumber::dragMoveEvent(QDragMoveEvent* event) {
    acceptCopy(event);
}

void SearchNumber::dragLeaveEvent(QDragLeaveEvent* event) {
    _dragOver = false;
    restyle();
    event->accept();
}

void SearchNumber::dropEvent(QDropEvent* event) {
    // Reset before the checks, because a drop ends the drag without a leave event; a refused drop
    // must lose the alert border too.
    _dragOver = false;
    restyle();
    if (!(event->possibleActions() & Qt::CopyAction) || !event->mimeData() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // The forced copy action tells the source to keep its text, which a move would let it delete.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The whole content is replaced; the edit publishes it like typing does.
    _field->setText(event->mimeData()->text());
}

void SearchNumber::acceptCopy(QDragMoveEvent* event) {
    if ((event->possibleActions() & Qt::CopyAction) && event->mimeData() && event->mimeData()->hasText()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

} // namespace talvano
