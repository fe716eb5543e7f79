/*
 * Shows and changes one volume level, output or input as chosen at construction. A slider move or
 * a mute click sets the engine's volume and then writes the shared state holder. The display is
 * not touched by those actions: it follows the holder through the watch, so a level changed
 * elsewhere appears in the same way.
 */
#include "talvano/pages/dialer/volume_control.h"

#include "parlokit/bindings/configuration_controller.h"
#include "talvano/components/tick_slider.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/utils/color_helpers.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvano {

namespace {

// The constructor, the watch and both user actions go through this choice, which keeps them on the
// same holder.
const platform::StateProvider<int>& holderOf(bool speaker) {
    return speaker ? outputVolumeProvider : inputVolumeProvider;
}

} // namespace

void VolumeControl::changeEvent(QEvent* event) {
    // The tooltip is the one translated text here; the percentage is built from the number.
    if (event->type() == QEvent::LanguageChange && _icon) {
        const CallViewKit kit = callViewKit(_container);
        _icon->setToolTip(_speaker ? kit.texts->dialVolumeOfDynamic() : kit.texts->dialVolumeOfMicrophone());
    }
    QWidget::changeEvent(event);
}

VolumeControl::VolumeControl(platform::ProviderContainer& container, bool isSpeaker, bool sliderShown,
                             QWidget* parent)
    : QWidget(parent), _container(container), _speaker(isSpeaker),
      _level(container.read(holderOf(isSpeaker))), _prevVol(_level) {
    // _prevVol is initialised from _level, which works because the header declares _level first.
    // Keep that order.
    const CallViewKit kit = callViewKit(container);
    setFixedWidth(50);
    _icon = new QToolButton(this);
    _icon->setObjectName(isSpeaker ? QStringLiteral("speakerMute") : QStringLiteral("microphoneMute"));
    _icon->setAutoRaise(true);
    _icon->setCursor(Qt::PointingHandCursor);
    _icon->setIconSize(QSize(24, 24));
    _icon->setToolTip(isSpeaker ? kit.texts->dialVolumeOfDynamic() : kit.texts->dialVolumeOfMicrophone());
    _text = new QLabel(this);
    _text->setAlignment(Qt::AlignCenter);
    QFont small = _text->font();
    small.setPointSize(9);
    _text->setFont(small);
    _slider = new TickSlider(TickSlider::Scale{0, 100, 10, 20, 1}, kit.colors.primary(), !isSpeaker, this);
    _slider->setFixedHeight(150);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(_icon, 0, Qt::AlignHCenter);
    column->addWidget(_text);
    column->addWidget(_slider, 0, Qt::AlignHCenter);
    column->addStretch();
    _slider->setVisible(sliderShown);
    connect(_icon, &QToolButton::clicked, this, &VolumeControl::toggleMute);
    connect(_slider, &TickSlider::moved, this, &VolumeControl::sliderMoved);
    _watch.watch(holderOf(isSpeaker), [this](int level) { showLevel(level); });
}

void VolumeControl::setSliderShown(bool shown) {
    _slider->setVisible(shown);
}

// Level 0 counts as muted and gets the "off" picture and the alert colour; from 1 up it is "on".
// The darkened colour is shared by icon and slider.
void VolumeControl::showLevel(int level) {
    _level = level;
    const CallViewKit kit = callViewKit(_container);
    const bool on = level != 0;
    const SvgGenImage picture = _speaker ? (on ? kit.icons.x24().audioOn() : kit.icons.x24().audioOff())
                                         : (on ? kit.icons.x24().microOn() : kit.icons.x24().microOff());
    _iconColor = shiftLightness(on ? kit.colors.primary() : kit.colors.alert(), -0.3f).toRgb();
    _icon->setIcon(picture.icon(_iconColor, QSize(24, 24)));
    _text->setText(QString::number(level) + QStringLiteral(" %"));
    _slider->setActiveColor(_iconColor);
    _slider->setValue(level);
}

void VolumeControl::setEngineVolume(int level) {
    const AppDevices devices = _container.read(appDevicesProvider);
    // The reference points into the local devices, which must stay alive until the call below.
    // With no device chosen the engine is left alone, yet the callers still store the level.
    const auto& device = _speaker ? devices.playbackDevice : devices.captureDevice;
    if (device) {
        parlokit::ConfigurationController::setVolume(*device, level);
    }
}

void VolumeControl::sliderMoved(int value) {
    // Remembers what unmuting restores, but at least 25: a move to 60 keeps 60, a move to 10 or 0
    // keeps 25. Unmuting after a slide to zero is therefore audible.
    _prevVol = value > 25 ? value : 25;
    setEngineVolume(value);
    _container.notifier(holderOf(_speaker)).setState(value);
}

void VolumeControl::toggleMute() {
    const int current = _container.read(holderOf(_speaker));
    // Muting leaves _prevVol as it is, so after a slide to 60 the first click gives 0 and the
    // second gives 60 again.
    const int next = current != 0 ? 0 : _prevVol;
    setEngineVolume(next);
    _container.notifier(holderOf(_speaker)).setState(next);
}

} // namespace talvano
