#pragma once

#include "talvano/main_window/window_size_action.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace talvano {

class TalvanoLocalizations;

// Grows or shrinks the sign-in window by a height step; unset where there is no window to resize.
using SignInWindowResize = std::function<void(WindowSizeAction action, int delta)>;

// A labelled text field of the sign-in form, 280 wide, with an optional control at its end
// and an error line. A required field is validated by validateField(): while it shows an
// error the window is 20 px taller, and gets them back once the error goes.
class LoginTextField : public QWidget {
    Q_OBJECT
public:
    static constexpr int fieldWidth = 280;
    static constexpr int errorGrowth = 20;
    // The end control sits inside the box, this square, this far from its right edge.
    static constexpr int suffixSize = 24;
    static constexpr int suffixInset = 4;

    struct Options {
        QString label;
        bool validate = false;
        bool obscure = false;
        QWidget* suffix = nullptr; // the field takes it over and puts it inside the box
        std::function<std::optional<QString>()> validator;
    };

    LoginTextField(Options options, const TalvanoLocalizations& texts, SignInWindowResize resize,
                   QWidget* parent = nullptr);

    QLineEdit* edit() const { return _edit; }
    QWidget* suffix() const { return _options.suffix; }
    QString text() const { return _edit->text(); }
    void setText(const QString& text) { _edit->setText(text); }

    void setLabel(const QString& label);
    QString label() const { return _options.label; }
    void setObscure(bool obscure);
    bool obscure() const { return _options.obscure; }
    // Shown without validation, under a validation error.
    void setErrorText(std::optional<QString> text);

    // The form's validation of this field; shows and returns the error.
    std::optional<QString> validateField();
    // The line under the field: the validation error, else the error text.
    std::optional<QString> shownError() const;
    bool hasValidationError() const { return _validationError.has_value(); }

signals:
    void submitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshErrorLine();
    void placeSuffix();

    Options _options;
    const TalvanoLocalizations& _texts;
    SignInWindowResize _resize;
    QLabel* _label;
    QLineEdit* _edit;
    QLabel* _error;
    std::optional<QString> _validationError;
    std::optional<QString> _errorText;
    WindowSizeAction _sizeAction = WindowSizeAction::shrink;
};

} // namespace talvano
