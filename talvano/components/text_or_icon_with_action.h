#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "talvano/icons/svg_gen_image.h"
#include "talvano/state/call_details.h"
#include "talvano/styles/design.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvano {

class SafeTileQueryString;
class SvgImageWidget;

// The body of TextOrIconWithAction: the text (as a SafeTileQueryString, weight 600),
// else the tinted icon, else nothing, in the given colour.
class TexOrActionBody : public QWidget {
    Q_OBJECT
public:
    TexOrActionBody(std::optional<QString> text, std::optional<SvgGenImage> icon, qreal size,
                    std::optional<QString> query, QColor color, Design design, QWidget* parent = nullptr);

    void setColor(QColor color);
    SafeTileQueryString* textView() const { return _text; }
    SvgImageWidget* iconView() const { return _icon; }

private:
    SafeTileQueryString* _text = nullptr;
    SvgImageWidget* _icon = nullptr;
};

// A clickable text or icon: a tap runs its action, else places an audio call to its call
// details without a screen (a refused number shows nothing). It takes the hover colour
// while the pointer is over it.
class TextOrIconWithAction : public QWidget {
    Q_OBJECT
public:
    struct Args {
        CallDetails callDetails;
        QColor color;
        QColor hoverColor;
        qreal size = 14;
        std::optional<QString> text;
        std::optional<SvgGenImage> icon;
        std::optional<QString> tooltip;
        std::optional<int> maxWidth; // none: unbounded
        std::function<void()> action;
        std::optional<QString> query;
    };

    // std::invalid_argument "Either text or icon must not be null" without text and icon.
    TextOrIconWithAction(platform::ProviderContainer& container, Args args, QWidget* parent = nullptr);

    QColor currentColor() const { return _current; }
    // Later colours take effect at the next pointer enter or leave.
    void setColors(QColor color, QColor hoverColor);
    TexOrActionBody* body() const { return _body; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    platform::ProviderContainer& _container;
    Args _args;
    QColor _current;
    TexOrActionBody* _body;
};

} // namespace talvano
