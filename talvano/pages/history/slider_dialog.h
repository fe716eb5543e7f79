#pragma once

#include <QDialog>
#include <QMetaObject>
#include <QString>

#include <functional>

class QLabel;
class QSlider;

namespace talvano {

// The latest values of a setting: called with each new value until the context goes.
using ValueStream = std::function<QMetaObject::Connection(QObject* context, std::function<void(double)>)>;

// A modal slider from `min` to `max` in 10 steps under its title, with the value written with
// one decimal. Moving it calls `setter` at once; the dialog then follows the stream. A click
// beside it closes it. Returns the open dialog (it deletes itself when closed).
QDialog* showSliderDialog(QWidget* context, double max, double min, std::function<void(double)> setter,
                          ValueStream stream, const QString& title, double value);

class SliderDialog : public QDialog {
    Q_OBJECT
public:
    SliderDialog(QWidget* parent, double max, double min, std::function<void(double)> setter,
                 const QString& title, double value);

    void showValue(double value);
    double shownValue() const { return _value; }
    QString valueText() const;
    QSlider* slider() const { return _slider; }
    QString title() const;

private:
    double _max;
    double _min;
    double _value;
    std::function<void(double)> _setter;
    QLabel* _title;
    QLabel* _text;
    QSlider* _slider;
};

} // namespace talvano
