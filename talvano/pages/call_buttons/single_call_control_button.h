#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "parlokit/models/conference_or_call_local_state.h"
#include "platform/state/state.h"
#include "talvano/components/looping_fade.h"
#include "talvano/icons/icon_storage.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/pages/call_buttons/action_type.h"

#include <QColor>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QToolButton;

namespace talvano {

class SpinKit;

// The menu label of a conference layout.
QString layoutToString(parlokit::ConferenceLayout layout, const TalvanoLocalizations& texts);

// The picture of an action's button.
SvgGenImage actionPicture(ActionType action, const IconStorage& icons);

// One small round call-control button. Filled in the accent colour while its action is
// on or under way; while under way it also spins a ring, its picture fades out and in
// (500 ms each way) and it takes no taps. The layout action is a menu of the layouts.
class SingleCallControlButton : public QWidget {
    Q_OBJECT
public:
    // One fade out and in while the action runs.
    static constexpr std::chrono::milliseconds fadePeriod{1000};

    struct Args {
        std::function<void()> performAction;
        bool isActivated = false;
        bool performingAction = false;
        ActionType action = ActionType::microMute;
        parlokit::ConferenceOrCallLocalState state;
    };

    SingleCallControlButton(platform::ProviderContainer& container, Args args, QWidget* parent = nullptr);

    const Args& args() const { return _args; }
    // The call view hands in new flags as its state changes.
    void setActivated(bool activated);
    void setPerformingAction(bool performing);
    qreal foregroundOpacity() const { return _opacity; }
    bool isFading() const;
    // The layout menu's button (layout action only).
    QToolButton* layoutMenu() const { return _menu; }

    QSize sizeHint() const override { return {44, 44}; }
    QSize minimumSizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF circle() const;
    void startFade();
    void stopFade();

    platform::ProviderContainer& _container;
    Args _args;
    QColor _accent;
    std::optional<SvgGenImage> _picture;
    QToolButton* _menu = nullptr;
    SpinKit* _ring = nullptr;
    qreal _opacity = 1.0;
    LoopingFade _fade;
};

// The action-button builder the call view calls for each of its actions.
QWidget* builder(QWidget* parent, platform::ProviderContainer& container, ActionType action,
                 std::function<void()> performAction, const parlokit::ConferenceOrCallLocalState& state,
                 bool isActivated = false, bool performingAction = false);

} // namespace talvano
