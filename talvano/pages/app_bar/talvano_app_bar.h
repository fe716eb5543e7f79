#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/pages/app_bar/color_change_animation_painter.h"
#include "talvano/styles/design.h"

#include <QAbstractAnimation>
#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace talvano {

class DndBlock;
class GlyphButton;
class InfoBar;

// The home screen's status bar: a band in the colour of the user's presence with the
// user's info, the do-not-disturb switch (not for operators) and the settings button.
class TalvanoAppBar : public QWidget {
public:
    static constexpr int barHeight = 85;
    static constexpr int sweepWidth = 425;
    static constexpr std::chrono::milliseconds sweepDuration{250};
    static constexpr std::chrono::milliseconds alertingDuration{500};

    using Navigate = std::function<void(const QString& path)>;

    TalvanoAppBar(platform::ProviderContainer& container, Navigate navigate, QWidget* parent = nullptr);
    ~TalvanoAppBar() override;

    QColor barColor() const { return _barColor; }
    bool isSwitched() const { return _isSwitched; }
    bool isSweeping() const { return _changeColorAnimationController.state() == QAbstractAnimation::Running; }
    // Null while the block is not shown.
    DndBlock* dndBlock() const;
    InfoBar& infoBar() { return *_infoBar; }
    GlyphButton& settingsButton() { return *_settings; }

    void animationStatusListener(QAbstractAnimation::State status);

    QSize sizeHint() const override { return {sweepWidth, barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void presenceChanged(const std::optional<QString>& before, const std::optional<QString>& now);
    void showDnd();
    void switched(bool on);
    void retranslate();
    std::optional<QString> presenceText() const;

    platform::ProviderContainer& _container;
    Navigate _navigate;
    std::shared_ptr<const TalvanoLocalizations> _texts;
    Design _design;
    QVariantAnimation _changeColorAnimationController;
    double _changeColorAnimation = 0;
    QVariantAnimation _alertingAnimationController;
    bool alerting = false;
    bool _isSwitched = false;
    QColor _barColor;
    QColor _alertingColor;
    InfoBar* _infoBar = nullptr;
    DndBlock* _dnd = nullptr;
    GlyphButton* _settings = nullptr;
    bool _isOperator = false;
    platform::Subscription _presence;
    platform::ViewWatch _watch;
};

} // namespace talvano
