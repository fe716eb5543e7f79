#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QDate>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;
class QDialog;

namespace talvano {

class HistoryCallType;
class NotificationBadge;

// The platform's date picker from 1 January 2019 to today, starting at `initial`; `chosen`
// gets the picked day, cancelling gives nothing. Returns the open dialog.
QDialog* selectDate(QWidget* context, QDate initial, std::function<void(QDate)> chosen);

// The four tabs (all, incoming, outgoing, missed with its badge), the date range and the lists.
class HistoryTabs : public QWidget {
    Q_OBJECT
public:
    explicit HistoryTabs(platform::ProviderContainer& container, QWidget* parent = nullptr);

    QList<QPushButton*> tabs() const { return _tabs; }
    int currentTab() const;
    void selectTab(int index);
    HistoryCallType* list(int index) const;
    NotificationBadge* missedBadge() const { return _badge; }
    QLabel* startDate() const { return _start; }
    QLabel* endDate() const { return _end; }
    QDialog* openDatePicker() const { return _picker; }
    // What the date line reads.
    QString dateLineText() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void pickDate(bool start);
    void showDates();

    platform::ProviderContainer& _container;
    QList<QPushButton*> _tabs;
    NotificationBadge* _badge;
    QLabel* _from;
    QLabel* _start;
    QLabel* _to;
    QLabel* _end;
    QStackedWidget* _lists;
    QList<HistoryCallType*> _listOf;
    QDialog* _picker = nullptr;
    platform::Subscription _tabWatch;
    platform::Subscription _missedWatch;
    platform::Subscription _datesWatch;
};

// The call history page of the home screen.
class History : public QWidget {
    Q_OBJECT
public:
    explicit History(platform::ProviderContainer& container, QWidget* parent = nullptr);
    HistoryTabs* tabs() const { return _tabs; }

private:
    HistoryTabs* _tabs;
};

} // namespace talvano
