#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/icons/svg_gen_image.h"
#include "talvano/state/interface_state_holders.h"

#include <QAbstractButton>
#include <QColor>

namespace talvano {

// A picture of the menu that selects a home list: 20 high, in the selection colour while
// its list is shown.
class MenuIcon : public QAbstractButton {
public:
    static constexpr int iconHeight = 20;

    MenuIcon(platform::ProviderContainer& container, SvgGenImage icon, MenuKey menuKey, QColor selection,
             QWidget* parent = nullptr);

    MenuKey menuKey() const { return _menuKey; }
    bool isSelected() const { return _selected; }
    // The tint the picture is drawn with; none while not selected.
    std::optional<QColor> tint() const;

    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SvgGenImage _icon;
    MenuKey _menuKey;
    QColor _selection;
    bool _selected = false;
    platform::ViewWatch _watch;
};

} // namespace talvano
