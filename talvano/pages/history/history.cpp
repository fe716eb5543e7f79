/*
 * Builds the call history view: a row of four tabs, a line with two clickable dates, and a stack
 * with one list per call type. The selected tab, the date range and the missed call count live in
 * the container's providers; clicks write to them, and listeners registered in the constructor
 * update the badge and the date texts from them. Tab buttons, stack pages and the stored tab share
 * one index, 0 to 3, where 3 is the missed calls. Entering that tab, or clicking it again, clears
 * the missed calls.
 */
#include "talvano/pages/history/history.h"

#include "talvano/components/notification_badge.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/history/history_call_type.h"
#include "talvano/state/history_controller.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/missing_calls_notifier.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace talvano {

// Returns as soon as the dialog is open; the picked day arrives later through the callback, and
// cancelling calls nothing. The dialog deletes itself when it closes, so a caller that keeps the
// returned pointer must not rely on it after that.
QDialog* selectDate(QWidget* context, QDate initial, std::function<void(QDate)> chosen) {
    auto* dialog = new QDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("historyDatePicker"));
    auto* column = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("historyCalendar"));
    // The range is set before the selection, because the calendar pulls a selected date into its
    // range: an initial day in 2018 opens on 1 January 2019.
    calendar->setMinimumDate(QDate(2019, 1, 1));
    calendar->setMaximumDate(QDate::currentDate());
    calendar->setSelectedDate(initial);
    calendar->setGridVisible(false);
    column->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it accepts at once, without the Ok button.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::accepted, dialog, [calendar, chosen] {
        if (chosen) {
            chosen(calendar->selectedDate());
        }
    });
    dialog->open();
    return dialog;
}

namespace {

// Only looks like a link: the label is plain text and has no click signal, so whoever creates one
// must handle its mouse events.
QLabel* dateLink(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setCursor(Qt::PointingHandCursor);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #33A6F3;"));
    return label;
}

} // namespace

HistoryTabs::HistoryTabs(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
    const CallViewKit kit = callViewKit(container);
    setObjectName(QStringLiteral("historyTabs"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("historyTabBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 4, 0);
    barRow->setSpacing(0);
    const QString accent = kit.colors.primary().name();
    for (int i = 0; i < 4; ++i) {
        auto* tab = new QPushButton(bar);
        tab->setObjectName(QStringLiteral("historyTab%1").arg(i));
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setMinimumHeight(36);
        tab->setStyleSheet(QStringLiteral("QPushButton { border: none; border-bottom: 2px solid transparent; "
                                          "padding: 6px 4px; color: #555555; }"
                                          "QPushButton:checked { border-bottom: 2px solid %1; color: %1; }")
                               .arg(accent));
        connect(tab, &QPushButton::clicked, this, [this, i] {
            // The tab's state does not change when it is selected already: a click on the
            // shown missed tab still counts as seeing the missed calls.
            const bool again = _container.read(historyTabProvider) == i;
            // The click has already toggled the checkable button, so clicking the shown tab has
            // just unchecked it. Selecting it again restores the check mark.
            selectTab(i);
            if (again && i == 3) {
                _container.notifier(missingCallsProvider).removeAllMissing();
            }
        });
        _tabs << tab;
    }
    // Stops before the fourth button, which is handed to the badge below; the badge then takes its
    // place in the row.
    for (int i = 0; i < 3; ++i) {
        barRow->addWidget(_tabs[i], 1);
    }
    _badge = new NotificationBadge(false, QString(), _tabs[3], NotificationBadge::Position{12, -20},
                                   kit.colors.pick(0xFFF86167, 0xFFCD3C14), std::nullopt, bar);
    barRow->addWidget(_badge, 1);
    column->addWidget(bar);

    auto* dates = new QWidget(this);
    dates->setObjectName(QStringLiteral("historyDates"));
    auto* dateRow = new QHBoxLayout(dates);
    dateRow->setContentsMargins(12, 6, 12, 6);
    dateRow->setSpacing(0);
    _from = new QLabel(dates);
    QFont bold = _from->font();
    bold.setBold(true);
    _from->setFont(bold);
    _start = dateLink(dates);
    _start->setObjectName(QStringLiteral("historyStartDate"));
    _to = new QLabel(dates);
    _end = dateLink(dates);
    _end->setObjectName(QStringLiteral("historyEndDate"));
    for (QLabel* l : {_from, _to}) {
        l->setTextFormat(Qt::PlainText);
    }
    // Needs the four tab buttons and both plain labels to exist already, since it writes their
    // texts.
    retranslate();
    dateRow->addWidget(_from);
    dateRow->addWidget(_start);
    dateRow->addWidget(_to);
    dateRow->addWidget(_end);
    dateRow->addStretch(1);
    // The date labels report their clicks through this widget's eventFilter.
    _start->installEventFilter(this);
    _end->installEventFilter(this);
    column->addWidget(dates);

    _lists = new QStackedWidget(this);
    // The order of the types decides which list belongs to which tab, because selectTab uses the
    // same index for the button and the page. Reordering them means reordering the tab texts and
    // the checks for index 3 too.
    for (const CallHistoryType type : allCallHistoryTypes) {
        auto* list = new HistoryCallType(container, type, _lists);
        _lists->addWidget(list);
        _listOf << list;
    }
    column->addWidget(_lists, 1);

    // Covers the change to the missed tab; a repeated click on it changes nothing here and is
    // handled in the click handler above.
    _tabWatch = container.listen(historyTabProvider,
                                 [this](const std::optional<int>&, const std::optional<int>& now) {
                                     if (now == 3) {
                                         _container.notifier(missingCallsProvider).removeAllMissing();
                                     }
                                 });
    // The badge starts hidden and without text, so the listener has to run once at registration to
    // show a count that is already there.
    _missedWatch = container.listen(missingCallsProvider,
                                    [this](int, int count) {
                                        _badge->setText(QString::number(count));
                                        _badge->setShowBadge(count != 0);
                                    },
                                    {.fireImmediately = true});
    _datesWatch = container.listen(historyDateFormattedFilterProvider,
                                   [this](const HistoryDateTexts&, const HistoryDateTexts&) { showDates(); });
    showDates();
    // Reopens the tab that was stored before. No stored value, or one outside 0 to 3 such as 4,
    // falls back to the first tab. This comes last because it needs the buttons and the pages.
    const auto selected = container.read(historyTabProvider);
    selectTab(selected && *selected >= 0 && *selected < 4 ? *selected : 0);
}

namespace {

// A long tab label is cut to its first `keep` characters and a full stop; one that is no
// longer than that stays whole ("Outgoing", not "Outgoin.").
QString tabLabel(const QString& text, int keep) {
    // The full stop takes one character, so cutting only starts at keep + 2. With keep 7, a label
    // of 9 characters becomes 7 and the full stop, 8 in total.
    return text.size() > keep + 1 ? text.left(keep) + QLatin1Char('.') : text;
}

} // namespace

// Leaves the two date links alone: their texts come from the formatted date provider through
// showDates.
void HistoryTabs::retranslate() {
    const auto texts = _container.read(localizationsProvider);
    _tabs[0]->setText(texts->historyAll());
    _tabs[1]->setText(texts->historyIncoming());
    _tabs[2]->setText(tabLabel(texts->historyOutgoing(), 7));
    _tabs[3]->setText(tabLabel(texts->historyMissing(), 6));
    // Keep the blanks around the link texts.
    _from->setText(texts->showHistoryFrom().replace(QLatin1Char(' '), QChar(0x00A0)));
    _to->setText(texts->showHistoryTo().replace(QLatin1Char(' '), QChar(0x00A0)));
}

void HistoryTabs::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

int HistoryTabs::currentTab() const {
    return _lists->currentIndex();
}

// An index outside the list gives a null pointer.
HistoryCallType* HistoryTabs::list(int index) const {
    return _listOf.value(index);
}

// The buttons form no exclusive group, so their check marks are set by hand here. Setting them
// does not emit clicked, so the click handler is not entered again. The stored tab is written
// last, when the buttons and the page already agree.
void HistoryTabs::selectTab(int index) {
    for (int i = 0; i < _tabs.size(); ++i) {
        _tabs[i]->setChecked(i == index);
    }
    _lists->setCurrentIndex(index);
    _container.notifier(historyTabProvider).setState(index);
}

// Turns the no-break spaces set by retranslate back into ordinary ones, so the result compares
// equal to normally typed text.
QString HistoryTabs::dateLineText() const {
    QString line = _from->text() + _start->text() + _to->text() + _end->text();
    return line.replace(QChar(0x00A0), QLatin1Char(' '));
}

void HistoryTabs::showDates() {
    const HistoryDateTexts texts = _container.read(historyDateFormattedFilterProvider);
    _start->setText(texts.first);
    _end->setText(texts.second);
}

bool HistoryTabs::eventFilter(QObject* watched, QEvent* event) {
    // The release of any mouse button over a date opens the picker, and returning true keeps the
    // label from handling that event.
    if (event->type() == QEvent::MouseButtonRelease && (watched == _start || watched == _end)) {
        pickDate(watched == _start);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryTabs::pickDate(bool start) {
    const HistoryDateRange range = _container.read(historyDateFilterProvider);
    const QDate initial = (start ? range.first : range.second).date();
    platform::ProviderContainer* container = &_container;
    _picker = selectDate(this, initial, [container, start](QDate day) {
        // The range is read again when the day is accepted, since it may have changed while the
        // picker was open; only the picked end is replaced, with midnight at the start of that
        // day. The callback holds the container and not this widget, so the container must outlive
        // the dialog.
        HistoryDateRange next = container->read(historyDateFilterProvider);
        (start ? next.first : next.second) = QDateTime(day, QTime(0, 0));
        container->notifier(historyDateFilterProvider).setState(next);
    });
}

// The tabs widget does all the work; this one only gives it a column without margins to fill.
History::History(platform::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("history"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _tabs = new HistoryTabs(container, this);
    column->addWidget(_tabs);
}

} // namespace talvano
