/*
 * Shows a value on a ten-step slider in a popup dialog and passes the user's moves to a setter. A
 * move does not touch the label: the stream given to showSliderDialog brings the setting's new
 * value back through showValue, which updates label and slider together. The maximum and minimum
 * must differ, since showValue divides by their distance.
 */
#include "talvano/pages/history/slider_dialog.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace talvano {

namespace {
constexpr int divisions = 10;
}

SliderDialog::SliderDialog(QWidget* parent, double max, double min, std::function<void(double)> setter,
                           const QString& title, double value)
    : QDialog(parent, Qt::Popup), _max(max), _min(min), _value(value), _setter(std::move(setter)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setObjectName(QStringLiteral("sliderDialog"));
    setStyleSheet(QStringLiteral("QDialog#sliderDialog { background: white; border: 1px solid #d0d0d0; "
                                 "border-radius: 4px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    _title = new QLabel(title, this);
    _title->setAlignment(Qt::AlignCenter);
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(12);
    _title->setFont(titleFont);
    column->addWidget(_title);
    auto* body = new QWidget(this);
    body->setFixedHeight(100);
    auto* bodyColumn = new QVBoxLayout(body);
    _text = new QLabel(body);
    _text->setAlignment(Qt::AlignCenter);
    QFont valueFont = _text->font();
    valueFont.setPointSizeF(14);
    _text->setFont(valueFont);
    _text->setStyleSheet(QStringLiteral("color: black;"));
    bodyColumn->addWidget(_text);
    _slider = new QSlider(Qt::Horizontal, body);
    _slider->setRange(0, divisions);
    _slider->setTickPosition(QSlider::TicksBelow);
    _slider->setTickInterval(1);
    _slider->setPageStep(1);
    _slider->setMinimumWidth(220);
    bodyColumn->addWidget(_slider);
    column->addWidget(body);
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
        // Step 3 between 0.5 and 1.5 gives 0.5 + 1.0 * 3 / 10 = 0.8. The product is a double, so
        // dividing by the integer drops no fraction.
        const double next = _min + (_max - _min) * step / divisions;
        if (_setter) {
            _setter(next);
        }
    });
    showValue(value);
}

QString SliderDialog::title() const {
    return _title->text();
}

QString SliderDialog::valueText() const {
    return _text->text();
}

void SliderDialog::showValue(double value) {
    _value = value;
    _text->setText(QString::number(value, 'f', 1));
    // With the slider's signals blocked, a value that came from outside does not call the setter
    // again.
    const QSignalBlocker quiet(_slider);
    // The thumb takes the nearest step: 0.84 between 0.5 and 1.5 gives 3.4 and so step 3, while
    // _value keeps 0.84.
    _slider->setValue(static_cast<int>(std::lround((value - _min) / (_max - _min) * divisions)));
}

QDialog* showSliderDialog(QWidget* context, double max, double min, std::function<void(double)> setter,
                          ValueStream stream, const QString& title, double value) {
    auto* dialog = new SliderDialog(context, max, min, std::move(setter), title, value);
    if (stream) {
        stream(dialog, [dialog](double next) { dialog->showValue(next); });
    }
    // The size must be settled before the move, which centres the dialog by its width and height.
    dialog->adjustSize();
    if (context) {
        const QPoint centre = context->window()->geometry().center();
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    dialog->open();
    return dialog;
}

} // namespace talvano
