#pragma once

#include "talvano/pages/login/login_text_field.h"

#include "platform/async/timer.h"
#include "platform/async/timer_factory.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace talvano {

class CubeGridSpinner;
class IconStorage;

// The picture of a data text ("data:image/png;base64,...": the part after the last comma in
// base64); a null image when there is none or it does not decode.
QImage imageFromBase64(const std::optional<QString>& dataText);

// The server's captcha: a 200 x 75 picture (a spinner while a new one loads) over a
// required text field with a reload button. Hidden while there is no picture; showing it
// makes the window 175 px taller, hiding it gives them back.
class Captcha : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowGrowth = 175;
    static constexpr std::chrono::milliseconds showDelay{200};

    struct Options {
        std::function<void()> onSubmit;
        std::function<void(const QString&)> onChanged;
        // Fetches a new picture; calls `done` once it has ended, however it ended.
        std::function<void(std::function<void()> done)> onReload;
        std::function<std::optional<QString>()> validator;
    };

    Captcha(Options options, const TalvanoLocalizations& texts, const IconStorage& icons,
            platform::TimerFactory& timers, SignInWindowResize resize, QWidget* parent = nullptr);

    // The page's image; the same one again changes nothing.
    void setImage(const std::optional<QString>& image);

    bool isShown() const { return _isShown; }
    bool isLoading() const { return _isLoading; }
    bool showHint() const { return _showHint; }
    bool hasPicture() const { return !_picture.isNull(); }
    LoginTextField* field() const { return _field; }
    QToolButton* reloadButton() const { return _reload; }
    QLabel* pictureLabel() const { return _pictureLabel; }
    // The field's validation when the block is shown; none otherwise.
    std::optional<QString> validateField();

signals:
    // The block has come into view.
    void shown();

private:
    void updateCaptcha(const std::optional<QString>& text);
    void reload();
    void refresh();

    Options _options;
    const TalvanoLocalizations& _texts;
    platform::TimerFactory& _timers;
    SignInWindowResize _resize;
    std::optional<QString> _image;
    QImage _picture;
    bool _isLoading = false;
    bool _isShown = false;
    bool _showHint = true;
    platform::Timer _showTimer;
    QLabel* _pictureLabel;
    CubeGridSpinner* _spinner;
    QToolButton* _reload;
    LoginTextField* _field;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace talvano
