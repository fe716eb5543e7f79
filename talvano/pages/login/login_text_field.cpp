/*
 * Stacks a label, a line edit and an error line, and shows under the edit an error from one of two
 * sources: the field's own validation or a text set from outside. Both paths end in
 * refreshErrorLine(), which shows the one that shownError() picks. Validation also asks, through
 * the resize callback, for more window height when its error appears and for less when it goes.
 */
#include "talvano/pages/login/login_text_field.h"

#include "talvano/l10n/talvano_localizations.h"
#include "talvano/styles/palette.h"
#include "talvano/utils/validate_if_empty.h"

#include <QEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace talvano {

namespace {

// Hidden text shows "*", whatever mask character the platform style would draw.
class StarMaskStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// The texts are held by reference, so they must outlive the field. The options are moved into the
// member first, which is why the body reads _options throughout.
LoginTextField::LoginTextField(Options options, const TalvanoLocalizations& texts, SignInWindowResize resize,
                               QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _texts(texts), _resize(std::move(resize)) {
    setFixedWidth(fieldWidth);
    setMinimumHeight(50);
    setMaximumHeight(80);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    _label = new QLabel(_options.label, this);
    _label->setObjectName(QStringLiteral("loginFieldLabel"));
    _label->setTextFormat(Qt::PlainText);
    _label->setStyleSheet(QStringLiteral("color: #888888; font-size: 11px;"));
    column->addWidget(_label);

    _edit = new QLineEdit(this);
    _edit->setObjectName(QStringLiteral("loginFieldEdit"));
    _edit->setAccessibleName(_options.label);
    auto* mask = new StarMaskStyle;
    // QWidget::setStyle() does not take ownership of the style; with the edit as parent it is
    // deleted along with it.
    mask->setParent(_edit);
    _edit->setStyle(mask);
    _edit->setEchoMode(_options.obscure ? QLineEdit::Password : QLineEdit::Normal);
    column->addWidget(_edit);
    if (_options.suffix) {
        // Inside the box at its end; the text stops short of it.
        _options.suffix->setParent(_edit);
        _options.suffix->setFixedSize(suffixSize, suffixSize);
        _options.suffix->setCursor(Qt::ArrowCursor);
        _edit->setTextMargins(0, 0, suffixSize + suffixInset, 0);
        // The layout sizes the edit after this constructor and again whenever the field is
        // resized, so the control has to be placed anew on those events.
        _edit->installEventFilter(this);
        placeSuffix();
    }
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("loginFieldError"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px;").arg(QColor::fromRgba(palette::alert.korvel).name()));
    _error->hide();
    column->addWidget(_error);

    connect(_edit, &QLineEdit::returnPressed, this, &LoginTextField::submitted);
}

bool LoginTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        placeSuffix();
    }
    return QWidget::eventFilter(watched, event);
}

// Right-aligned and centred in height: in an edit 280 wide and 30 high, the 24 px control lands at
// x = 280 - 4 - 24 = 252, y = 3.
void LoginTextField::placeSuffix() {
    if (QWidget* suffix = _options.suffix) {
        suffix->move(_edit->width() - suffixInset - suffix->width(),
                     (_edit->height() - suffix->height()) / 2);
        suffix->raise();
    }
}

void LoginTextField::setLabel(const QString& label) {
    _options.label = label;
    _label->setText(label);
    _edit->setAccessibleName(label);
}

void LoginTextField::setObscure(bool obscure) {
    _options.obscure = obscure;
    _edit->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

// An empty optional clears this text. While a validation error is shown the text waits unseen, and
// it appears once validation passes.
void LoginTextField::setErrorText(std::optional<QString> text) {
    _errorText = std::move(text);
    refreshErrorLine();
}

std::optional<QString> LoginTextField::validateField() {
    std::optional<QString> error;
    if (_options.validate) {
        error = validateIfEmpty(_edit->text(), _options.label, _texts);
        // The validator runs only after the empty check has passed. Without `validate` neither
        // runs, and an earlier validation error is cleared.
        if (!error && _options.validator) {
            error = _options.validator();
        }
    }
    _validationError = error;
    // _sizeAction holds the last step asked for; shrink means no extra height is out. Two failures
    // in a row therefore grow the window by 20 once, and the next pass gives those 20 back once.
    if (error && _sizeAction == WindowSizeAction::shrink) {
        _sizeAction = WindowSizeAction::expand;
        if (_resize) {
            _resize(WindowSizeAction::expand, errorGrowth);
        }
    } else if (!error && _sizeAction == WindowSizeAction::expand) {
        _sizeAction = WindowSizeAction::shrink;
        if (_resize) {
            _resize(WindowSizeAction::shrink, errorGrowth);
        }
    }
    refreshErrorLine();
    return error;
}

std::optional<QString> LoginTextField::shownError() const {
    return _validationError ? _validationError : _errorText;
}

void LoginTextField::refreshErrorLine() {
    const auto shown = shownError();
    _error->setText(shown.value_or(QString()));
    _error->setVisible(shown.has_value());
}

} // namespace talvano
