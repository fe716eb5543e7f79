#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "talvano/models/text_selection.h"

#include <QColor>
#include <QLineEdit>
#include <QWidget>

#include <functional>

class QToolButton;

namespace talvano {

// The number field itself: takes plain text dropped on it, which replaces the whole text.
class DialNumberField : public QLineEdit {
    Q_OBJECT
public:
    DialNumberField(QColor neutral, QColor alert, QWidget* parent = nullptr);

    bool isDragOver() const { return _dragOver; }
    // What the drop of that data does; false when it carries no text.
    bool dropText(const class QMimeData* data);

signals:
    void dropFailed(const QString& error);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setDragOver(bool over);

    QColor _neutral;
    QColor _alert;
    bool _dragOver = false;
};

// The dial pane's number field, kept in step with the shared dial number and its cursor;
// the recent-calls button on its left (while the keypad shows) and the clear button on
// its right.
class DialNumberInput : public QWidget {
    Q_OBJECT
public:
    DialNumberInput(platform::ProviderContainer& container, std::function<void()> onRecentCalls,
                    QWidget* parent = nullptr);
    ~DialNumberInput() override;

    DialNumberField* field() const { return _field; }
    QToolButton* recentCallsButton() const { return _recent; }
    QToolButton* clearButton() const { return _clear; }

    // The field's selection in the shared holders' form.
    TextSelection selection() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void writeBack();
    void takeText(const QString& text);
    void takeSelection(const TextSelection& selection);

    platform::ProviderContainer& _container;
    DialNumberField* _field;
    QToolButton* _recent;
    QToolButton* _clear;
    platform::Subscription _number;
    platform::Subscription _cursor;
    platform::Subscription _keypad;
    bool _taking = false;
    bool _hasCursor = false;
    bool _focusedOnce = false;
};

} // namespace talvano
