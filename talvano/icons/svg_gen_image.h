#pragma once

#include "talvano/icons/box_fit.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <optional>
#include <string_view>

class QWidget;

namespace talvano {

class SvgImageWidget;

// The handle of one SVG asset of the bundle, e.g. "assets/korvel/x16x16/sort.svg".
// Handles are constants; the file itself is compiled in as ":/assets/…".
//
// Drawing parameters, in this order everywhere:
//   color  tints every drawn pixel (source-in); none draws the picture as it is
//   fit    how the picture fills the box (contain: whole, aspect kept, centred)
//   width, height  the box; unset means the picture's own size, one of them set
//          takes the other from the picture's aspect ratio
//   allowDrawingOutsideViewBox  without it, anything outside the picture's view
//          box is cut off
class SvgGenImage {
public:
    // Only from constant text, so the handle never outlives its path.
    consteval explicit SvgGenImage(std::string_view path) : _path(path) {}

    constexpr std::string_view rawPath() const { return _path; }
    QString path() const;
    // ":/assets/…"
    QString resourcePath() const;
    bool exists() const;

    // The picture's own size; empty when the file is missing or broken.
    QSize defaultSize() const;
    // The box a drawing with these width and height gets (see above).
    QSize boxSize(std::optional<int> width, std::optional<int> height) const;

    // A null image or pixmap when the file is missing or broken or the box is empty.
    QImage image(std::optional<QColor> color = std::nullopt, BoxFit fit = BoxFit::contain,
                 std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt,
                 bool allowDrawingOutsideViewBox = false, qreal devicePixelRatio = 1.0) const;
    QPixmap pixmap(std::optional<QColor> color = std::nullopt, BoxFit fit = BoxFit::contain,
                   std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt,
                   bool allowDrawingOutsideViewBox = false, qreal devicePixelRatio = 1.0) const;
    // An icon for buttons and actions, drawn at `size` (1x and 2x).
    QIcon icon(std::optional<QColor> color, QSize size) const;

    // A widget that draws the asset; owned by `parent` (or by the caller without one).
    // Defined in talvano_icon_widgets.
    SvgImageWidget* svg(std::optional<QColor> color = std::nullopt, BoxFit fit = BoxFit::contain,
                        std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt,
                        bool allowDrawingOutsideViewBox = false, QWidget* parent = nullptr) const;

    constexpr bool operator==(const SvgGenImage&) const = default;

private:
    std::string_view _path;
};

} // namespace talvano
