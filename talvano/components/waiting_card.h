#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace talvano {

// A white card with a shadow, an hourglass spinner and a centred text: what a view shows while
// it waits for something to arrive. Only the spinner repaints while it runs.
class WaitingCard : public QFrame {
    Q_OBJECT
public:
    WaitingCard(const QString& text, QColor spinnerColor, QWidget* parent);

    void setText(const QString& text);

private:
    QLabel* _label;
};

} // namespace talvano
