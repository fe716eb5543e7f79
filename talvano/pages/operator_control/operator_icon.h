#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/icons/svg_gen_image.h"
#include "talvano/l10n/talvano_localizations.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

namespace talvano {

// The operator's picture in the panel: headphones in white on a circle in the colour of the
// own presence, with the presence's name as tooltip.
class OperatorIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSize = 45;
    static constexpr int pictureSize = 20;

    explicit OperatorIcon(platform::ProviderContainer& container, QWidget* parent = nullptr);

    QColor color() const { return _color; }
    const SvgGenImage& picture() const { return _picture; }

    QSize sizeHint() const override { return {iconSize, iconSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void presenceChanged(const std::optional<QString>& presence);

    std::shared_ptr<const TalvanoLocalizations> _texts;
    SvgGenImage _picture;
    std::optional<QString> _presence;
    QColor _color;
    platform::ViewWatch _watch;
};

} // namespace talvano
