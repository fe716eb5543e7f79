#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QToolButton;

namespace talvano {

class TickSlider;

// The level of the speaker or the microphone: a mute-toggle icon, the level in per cent
// and (when shown) a vertical slider in steps of 10. The engine's volume is set only when
// a device of that role is chosen.
class VolumeControl : public QWidget {
    Q_OBJECT
public:
    VolumeControl(platform::ProviderContainer& container, bool isSpeaker, bool sliderShown,
                  QWidget* parent = nullptr);

    bool isSpeaker() const { return _speaker; }
    int level() const { return _level; }
    // The level the mute toggle restores.
    int prevVol() const { return _prevVol; }
    QToolButton* icon() const { return _icon; }
    QLabel* levelText() const { return _text; }
    TickSlider* slider() const { return _slider; }
    QColor iconColor() const { return _iconColor; }

    void setSliderShown(bool shown);
    // The user moved the slider to v.
    void sliderMoved(int value);
    // The icon's press.
    void toggleMute();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showLevel(int level);
    void setEngineVolume(int level);

    platform::ProviderContainer& _container;
    bool _speaker;
    int _level;
    int _prevVol;
    QColor _iconColor;
    QToolButton* _icon;
    QLabel* _text;
    TickSlider* _slider;
    platform::ViewWatch _watch{this, _container};
};

} // namespace talvano
