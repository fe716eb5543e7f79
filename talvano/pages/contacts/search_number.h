#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/styles/design.h"

#include <QLineEdit>
#include <QWidget>

class QToolButton;

namespace talvano {

// The main window's one search field: every edit is the shared search text at once, untrimmed.
// Takes plain text dropped from this or another application when the drag allows copying.
class SearchNumber : public QWidget {
    Q_OBJECT
public:
    explicit SearchNumber(platform::ProviderContainer& container, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    QToolButton* clearButton() const { return _clear; }
    bool isFocused() const { return _focused; }
    bool hasText() const { return _hasText; }
    bool isDragOver() const { return _dragOver; }
    // The field's look now: background and border colour and width.
    QColor background() const;
    QColor borderColor() const;
    int borderWidth() const { return _dragOver ? 2 : 1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void textChanged(const QString& text);
    void restyle();
    static void acceptCopy(QDragMoveEvent* event);

    platform::ProviderContainer& _container;
    Design _design;
    QLineEdit* _field;
    QToolButton* _clear;
    bool _focused = false;
    bool _hasText = false;
    bool _dragOver = false;
    platform::ViewWatch _watch{this, _container};
};

} // namespace talvano
