#pragma once

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <QSize>

#include <optional>

namespace talvano {

class CardShadow;
class SpinKit;

// A button of the operator panel. It draws itself so that the whole of it (body, border,
// text) can fade with the panel's animation; a raised one casts a soft shadow drawn by a
// sibling, which a fade-by-effect on the button would otherwise have to share.
class OperatorControlButton : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor foreground; // text and spinner
        std::optional<QColor> border;
        int radius = 3;
        int elevation = 0; // no shadow at 0
        // Without one, the text's size with room around it.
        std::optional<QSize> fixedSize;

        bool operator==(const Look&) const = default;
    };

    static constexpr QSize standardSize{180, 30};
    static constexpr int spinnerSize = 12;
    static constexpr int textPixelSize = 14;

    // `parent` carries the shadow, so a raised button needs one from the start.
    OperatorControlButton(const QString& text, Look look, QWidget* parent);
    ~OperatorControlButton() override;

    const Look& look() const { return _look; }
    qreal opacity() const { return _opacity; }
    void setOpacity(qreal opacity);
    // While busy, a spinner in the foreground colour stands in for the text.
    void setBusy(bool busy);
    bool isBusy() const { return _spinner != nullptr; }
    SpinKit* spinner() const { return _spinner; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();

    Look _look;
    qreal _opacity = 1.0;
    SpinKit* _spinner = nullptr;
    QPointer<CardShadow> _shadow;
};

} // namespace talvano
