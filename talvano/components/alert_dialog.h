#pragma once

#include "talvano/icons/svg_gen_image.h"
#include "talvano/styles/design.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace talvano {

// One button of an alert: 40 high, square corners, no border, a white label on its
// colour. Pressing it runs its action only; closing is up to the action.
QPushButton* dialogButton(const QColor& color, std::function<void()> action, const QString& label,
                          QWidget* parent = nullptr);

// The look of every alert of a window, fixed by its design.
struct AlertStyle {
    Design design = Design::korvel;
    QColor titleColor;
    QString titleFamily;
    int titleWeight = 600;
    QColor accent; // OK and first buttons
    QColor cancel;

    static AlertStyle of(Design design);
};

// What an alert shows. Texts are shown as plain text.
struct AlertContent {
    std::optional<SvgGenImage> picture; // drawn 75 high above the title
    std::optional<QString> title;
    std::optional<QString> text;
    QWidget* content = nullptr;        // below the text; the dialog takes it over
    std::vector<QPushButton*> buttons; // one row, equal widths; the dialog takes them over
    // The corner close control runs this and leaves the dialog open; without it the
    // control closes the dialog.
    std::function<void()> onCloseControl;
};

// An alert over its whole window: the window is dimmed (a tap beside the dialog closes it
// without any action), the dialog is a rounded card in the middle. It opens without a
// nested event loop: show() returns at once and the caller goes on; closed() tells when
// it is gone. It deletes itself once closed.
class AlertDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int cornerRadius = 8;
    static constexpr int entranceMs = 200;

    AlertDialog(QWidget* window, const AlertStyle& style, AlertContent content);

    // Shows it over the window, with the entrance animation unless animations are instant.
    void open();
    // Closes it (idempotent); closed() follows at once, the object goes later.
    void close();

    QWidget* card() const { return _card; }

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();
    void focusFirstField();

    QWidget* _card;
    QPushButton* _closeControl;
    std::function<void()> _onCloseControl;
    QVariantAnimation* _entrance;
    QPixmap _cardPicture; // the card drawn once for the entrance
    qreal _scale = 1.0;
    bool _closed = false;
};

} // namespace talvano
