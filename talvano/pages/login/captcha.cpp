/*
 * Shows a captcha picture with its answer field and keeps the window's height in step with it.
 * setImage() decodes the text, asks for the extra height at once and lets a 200 ms timer bring the
 * block into view. refresh() derives what is visible from _isShown, _picture and _isLoading, so it
 * follows each change of these. reload() hands the fetching to the owner and waits for its
 * callback.
 */
#include "talvano/pages/login/captcha.h"

#include "talvano/components/animations.h"
#include "talvano/components/cube_grid_spinner.h"
#include "talvano/icons/icon_storage.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/styles/palette.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvano {

QImage imageFromBase64(const std::optional<QString>& dataText) {
    if (!dataText || dataText->isEmpty()) {
        return {};
    }
    // For "data:image/png;base64,QUJD" the last comma is at index 21, so decoding starts at index
    // 22 with "QUJD". A text without a comma is taken as base64 from its first character.
    const qsizetype comma = dataText->lastIndexOf(QLatin1Char(','));
    const QString encoded = comma < 0 ? *dataText : dataText->mid(comma + 1);
    // With this flag a character outside the base64 alphabet fails the whole decoding instead of
    // being skipped, so a damaged text gives a null image.
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return {};
    }
    QImage image;
    image.loadFromData(*decoded);
    return image;
}

Captcha::Captcha(Options options, const TalvanoLocalizations& texts, const IconStorage& icons,
                 platform::TimerFactory& timers, SignInWindowResize resize, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _texts(texts), _timers(timers),
      _resize(std::move(resize)) {
    setObjectName(QStringLiteral("captcha"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* pictureArea = new QWidget(this);
    pictureArea->setFixedSize(200, 75);
    auto* stack = new QStackedLayout(pictureArea);
    _pictureLabel = new QLabel(pictureArea);
    _pictureLabel->setObjectName(QStringLiteral("captchaPicture"));
    _pictureLabel->setAlignment(Qt::AlignCenter);
    stack->addWidget(_pictureLabel);
    auto* spinnerArea = new QWidget(pictureArea);
    auto* spinnerRow = new QVBoxLayout(spinnerArea);
    spinnerRow->setAlignment(Qt::AlignCenter);
    _spinner = new CubeGridSpinner(palette::primary.colorFor(Design::korvel), 30, spinnerArea);
    spinnerRow->addWidget(_spinner);
    stack->addWidget(spinnerArea);
    column->addWidget(pictureArea, 0, Qt::AlignHCenter);

    _reload = new QToolButton();
    _reload->setObjectName(QStringLiteral("captchaReload"));
    _reload->setAutoRaise(true);
    _reload->setIcon(icons.x16().reload().icon(std::nullopt, QSize(16, 16)));
    _reload->setToolTip(texts.buttonReload());
    connect(_reload, &QToolButton::clicked, this, [this] { reload(); });

    _field = new LoginTextField(
        LoginTextField::Options{texts.loginCaptcha(), true, false, _reload, _options.validator}, texts,
        _resize, this);
    _field->setErrorText(texts.loginValidCaptchaIsNeeded());
    column->addWidget(_field, 0, Qt::AlignHCenter);
    // The text set above stands as a hint until the first edit; after that the field's error text
    // is left to its validation.
    connect(_field->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (_showHint) {
            _showHint = false;
            _field->setErrorText(std::nullopt);
        }
        if (_options.onChanged) {
            _options.onChanged(text);
        }
    });
    connect(_field, &LoginTextField::submitted, this, [this] {
        if (_options.onSubmit) {
            _options.onSubmit();
        }
    });
    refresh();
}

void Captcha::setImage(const std::optional<QString>& image) {
    if (image == _image) {
        return;
    }
    _image = image;
    // This runs before the shrink below, so _picture is already null when the block is hidden.
    updateCaptcha(image);
    // Also within the show delay: the window was grown as soon as the picture came.
    if (!image && (_isShown || _showTimer.isActive())) {
        _showTimer.cancel();
        _isShown = false;
        if (_resize) {
            _resize(WindowSizeAction::shrink, windowGrowth);
        }
        refresh();
    }
}

void Captcha::updateCaptcha(const std::optional<QString>& text) {
    _picture = imageFromBase64(text);
    _isLoading = false;
    // An active timer means the window has grown already. Without that test a second picture
    // within the 200 ms would ask for another 175 px.
    if (!_picture.isNull() && !_isShown && !_showTimer.isActive()) {
        if (_resize) {
            _resize(WindowSizeAction::expand, windowGrowth);
        }
        _showTimer = _timers.oneShot(showDelay, [this] {
            _isShown = true;
            refresh();
            emit shown();
            if (animationDuration(std::chrono::milliseconds(800)).count() > 0) {
                auto* effect = new QGraphicsOpacityEffect(this);
                setGraphicsEffect(effect);
                auto* fade = new QPropertyAnimation(effect, "opacity", this);
                fade->setDuration(800);
                fade->setStartValue(0.0);
                fade->setEndValue(1.0);
                fade->setEasingCurve(QEasingCurve::OutCubic);
                // The effect is taken off once the fade ends, so the block is painted directly
                // again. setGraphicsEffect() deletes the effect it replaces.
                connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
                fade->start(QAbstractAnimation::DeleteWhenStopped);
            }
        });
    }
    refresh();
}

void Captcha::reload() {
    if (!_options.onReload || _isLoading) {
        return;
    }
    _isLoading = true;
    refresh();
    // The fetch may end after this widget is gone. _alive is the sole owner of the flag, so the
    // weak pointer expires with the widget and the callback then touches nothing.
    std::weak_ptr<bool> alive = _alive;
    _options.onReload([this, alive] {
        if (alive.expired()) {
            return;
        }
        _isLoading = false;
        refresh();
    });
}

std::optional<QString> Captcha::validateField() {
    // A block that is out of view must not hold up the form, so it reports no error even with an
    // empty field.
    if (!_isShown || _picture.isNull()) {
        return std::nullopt;
    }
    return _field->validateField();
}

void Captcha::refresh() {
    const bool visible = _isShown && !_picture.isNull();
    setVisible(visible);
    if (!visible) {
        return;
    }
    auto* stack = static_cast<QStackedLayout*>(_pictureLabel->parentWidget()->layout());
    // The stack holds the picture at index 0 and the spinner at index 1, in the order the
    // constructor added them.
    stack->setCurrentIndex(_isLoading ? 1 : 0);
    // The proportions are kept inside 200 x 75: a 400 x 100 picture is halved to 200 x 50.
    _pictureLabel->setPixmap(
        QPixmap::fromImage(_picture.scaled(200, 75, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace talvano
