/*
 * Shows the sound, camera and RTP port settings and writes each change straight back, with no
 * separate save step. Device choices go to the devices notifier, after which the drop-downs are
 * filled again from the engine; the other rows write to the settings object. The port slider
 * stores its range there too, and the text below it follows by listening to the two port settings
 * rather than to the slider. Since settings and devices can also change elsewhere, the page
 * subscribes to them, and controls are refreshed with their signals blocked so that a refresh is
 * not taken for a user's edit.
 */
#include "talvano/pages/settings/audio_settings.h"

#include "talvano/l10n/talvano_localizations.h"
#include "talvano/pages/settings/setting_rows.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/video_controller.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace talvano {

namespace {

QComboBox* deviceDropdown(const QString& label, const QString& name, QVBoxLayout* rows, QWidget* parent) {
    rows->addWidget(new QLabel(label, parent));
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    // The width then comes from the minimum contents length and not from the longest entry, so a
    // long device name does not stretch the page.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    rows->addWidget(combo);
    return combo;
}

// Replaces the entries of a drop-down, with the shown text and the stored value kept apart: the
// value goes into the item data, which the choice handler reads back. Where `shown` is shorter
// than `values`, the text is empty.
void fill(QComboBox* combo, const QStringList& values, const QStringList& shown,
          const std::optional<QString>& selected) {
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (qsizetype i = 0; i < values.size(); ++i) {
        combo->addItem(shown.value(i), values[i]);
    }
    // indexOf gives -1 for a value that is not in the list, which leaves the box without a
    // selection, just as when nothing is selected.
    combo->setCurrentIndex(selected ? static_cast<int>(values.indexOf(*selected)) : -1);
}

} // namespace

// The settings hold the range as a start and a width, while the slider works with a start and an
// end. A start of 20000 and a width of 20000 become the pair 20000 and 40000.
RtpPortSelector::RtpPortSelector(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _settings(container.read(settingsProvider)) {
    setObjectName(QStringLiteral("rtpPortSelector"));
    const int start = _settings->rtpStartPortRange();
    _currentValues = {start, start + _settings->rtpPortRage()};
    setCursor(Qt::PointingHandCursor);
}

// Both settings are written even if one end moved, because the stored width depends on the start.
// Dragging the start of 20000 to 40000 up to 30000 writes 30000 and 10000; without the second
// write the end would move to 50000. Callers must pass a start no greater than the end, or the
// width turns negative.
void RtpPortSelector::onChanged(int start, int end) {
    _settings->setRtpStartPortRange(start);
    _settings->setRtpPortRage(end - start);
    _currentValues = {start, end};
    update();
}

// The margin of 12 pixels on each side leaves room for the handles, whose radius is 8. The width
// is kept at 1 or more because valueAt divides by it.
QRect RtpPortSelector::track() const {
    return QRect(12, 18, std::max(1, width() - 24), 4);
}

// Maps a port to a pixel: 0 falls on the left end of the track and the maximum on left plus width.
// The product is formed in 64 bits before the division, so it cannot overflow and the fraction is
// lost only at the end. Values outside the range are drawn at the nearest end.
int RtpPortSelector::xOf(int value) const {
    const QRect t = track();
    return t.left() +
           static_cast<int>(static_cast<qint64>(t.width()) * std::clamp(value, 0, maximum) / maximum);
}

// Rounds to the nearest step, halves upwards: with a step of 100, 249 gives 200 and 250 gives 300.
// The clamp comes last because rounding up can pass the maximum.
int RtpPortSelector::snap(int value) const {
    const int snapped = (value + step / 2) / step * step;
    return std::clamp(snapped, 0, maximum);
}

// The reverse of xOf, rounded to a step. The offset is clamped first, so a pointer dragged beyond
// the track gives 0 or the maximum.
int RtpPortSelector::valueAt(int x) const {
    const QRect t = track();
    const qint64 offset = std::clamp(x - t.left(), 0, t.width());
    return snap(static_cast<int>(offset * maximum / t.width()));
}

void RtpPortSelector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect t = track();
    const QColor active(0xFF0068B4);
    p.fillRect(t, QColor(0xFFE6E6E6));
    const int a = xOf(_currentValues.first);
    const int b = xOf(_currentValues.second);
    // A QRect made from two points includes both, so a range of zero width still paints a strip
    // one pixel wide.
    p.fillRect(QRect(QPoint(a, t.top()), QPoint(b, t.bottom())), active);
    // Labels and ticks every 20000, four minor ticks between them.
    QPen tick(QColor(0xFFAAAAAA));
    p.setPen(tick);
    const int minor = labelEvery / 5;
    for (int v = 0; v <= maximum; v += minor) {
        const int x = xOf(v);
        const bool major = v % labelEvery == 0;
        p.drawLine(x, t.bottom() + 6, x, t.bottom() + (major ? 12 : 9));
        if (major) {
            const QString text = QString::number(v);
            const int w = fontMetrics().horizontalAdvance(text);
            // Labels are centred on their tick but kept inside the widget. A label 40 pixels wide,
            // centred 12 pixels from the right edge, would overrun it by 8 and is moved left by
            // that much.
            p.drawText(std::clamp(x - w / 2, 0, width() - w), t.bottom() + 14 + fontMetrics().ascent(), text);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(active);
    for (const int x : {a, b}) {
        p.drawEllipse(QPoint(x, t.center().y()), 8, 8);
    }
    // The number above a handle shows only while that handle is held: 0 stands for the start, 1
    // for the end and -1 for neither.
    if (_dragged >= 0) {
        const int value = _dragged == 0 ? _currentValues.first : _currentValues.second;
        const int x = xOf(value);
        p.setPen(QColor(0xFF181818));
        p.drawText(QRect(x - 30, 0, 60, t.top() - 8), Qt::AlignCenter, QString::number(value));
    }
}

void RtpPortSelector::mousePressEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    const int a = xOf(_currentValues.first);
    const int b = xOf(_currentValues.second);
    // A press within 10 pixels of a handle grabs it instead of selecting an interval. The nearer
    // handle wins, and the start is taken on a tie.
    if (std::abs(x - a) <= 10 || std::abs(x - b) <= 10) {
        _dragged = std::abs(x - a) <= std::abs(x - b) ? 0 : 1;
        update();
        return;
    }
    // A tap between two labels selects that whole interval.
    const int value = valueAt(x);
    // Integer division finds the label below the tap. With labels every 20000, a tap at 47000
    // gives 2 * 20000 = 40000 and selects 40000 to 60000; the upper end is cut at the maximum.
    const int low = std::min(value / labelEvery * labelEvery, maximum);
    const int high = std::min(low + labelEvery, maximum);
    onChanged(low, high);
}

void RtpPortSelector::mouseMoveEvent(QMouseEvent* event) {
    if (_dragged < 0) {
        return;
    }
    const int value = valueAt(static_cast<int>(event->position().x()));
    if (_dragged == 0) {
        // A handle stops at the other one instead of crossing it, which keeps the width from going
        // negative. With 20000 to 40000, dragging the start to 47000 leaves it at 40000 and the
        // width at 0.
        onChanged(std::min(value, _currentValues.second), _currentValues.second);
    } else {
        onChanged(_currentValues.first, std::max(value, _currentValues.first));
    }
}

void RtpPortSelector::mouseReleaseEvent(QMouseEvent*) {
    _dragged = -1;
    update();
}

AudioSettings::AudioSettings(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _settings(container.read(settingsProvider)),
      _watch(this, container) {
    const auto texts = container.read(localizationsProvider);
    auto settings = _settings;
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(16, 12, 16, 16);
    rows->setSpacing(10);
    _capture =
        deviceDropdown(texts->audioVideoSettingsCapture(), QStringLiteral("captureDevice"), rows, this);
    _playback =
        deviceDropdown(texts->audioVideoSettingsPlayback(), QStringLiteral("playbackDevice"), rows, this);
    _ringing = deviceDropdown(texts->settingsDeviceForRinging(), QStringLiteral("ringingDevice"), rows, this);
    _video = deviceDropdown(texts->settingsVideoDevice(), QStringLiteral("videoDevice"), rows, this);
    auto& devices = container.notifier(appDevicesProvider);
    // The choice handlers keep this pointer, so the notifier has to live as long as the page.
    auto* devicesPtr = &devices;
    // After each choice the row shows what the engine then uses: a device it refused leaves
    // the one it had.
    const auto choose = [this](QComboBox* combo, auto update) {
        // The activated signal comes from a user's choice and not from setCurrentIndex, so the
        // refill below does not trigger another update.
        connect(combo, &QComboBox::activated, this, [this, combo, update](int index) {
            if (index >= 0) {
                // The value comes from the item data, since a camera's shown name differs from the
                // identifier the notifier is given.
                update(combo->itemData(index).toString());
            }
            fillDevices();
        });
    };
    choose(_capture, [devicesPtr](const QString& name) { (void)devicesPtr->updateCaptureDevice(name); });
    choose(_playback, [devicesPtr](const QString& name) { (void)devicesPtr->updatePlaybackDevice(name); });
    choose(_ringing, [devicesPtr](const QString& name) { (void)devicesPtr->updateRingingDevice(name); });
    choose(_video, [devicesPtr](const QString& name) { (void)devicesPtr->updateVideoDevice(name); });

    rows->addWidget(new BooleanSetting(
        container, setting::autoVolume, texts->audioVideoSettingsAutoVolume(),
        [settings](bool v) { settings->setAutoVolume(v); }, this));
    rows->addWidget(new BooleanSetting(
        container, setting::noiseCancel, texts->audioVideoSettingsNoiseCancellation(),
        [settings](bool v) { settings->setNoiseCancel(v); }, this));
    rows->addWidget(new BooleanSetting(
        container, setting::noise, texts->audioVideoSettingsNoiseGen(),
        [settings](bool v) { settings->setNoise(v); }, this));

    // One input: a second one writing the same key would mean nothing more.
    auto* sense = new QHBoxLayout;
    sense->addWidget(new QLabel(texts->audioVideoSettingsMicSense(), this), 1);
    _microSense = new QSpinBox(this);
    _microSense->setObjectName(QStringLiteral("microSense"));
    _microSense->setRange(1, 5);
    _microSense->setSingleStep(1);
    _microSense->setFixedWidth(100);
    // Set before the signal is connected, so that showing the stored value, possibly clamped, does
    // not write it back.
    _microSense->setValue(std::clamp(_settings->microSense(), 1, 5));
    connect(_microSense, &QSpinBox::valueChanged, this,
            [settings](int value) { settings->setMicroSense(value); });
    sense->addWidget(_microSense);
    rows->addLayout(sense);
    _senseChanges = _settings->observe(setting::microSense, [this] {
        // Without the blocker the spin box would write back what it was just given. A setting read
        // as 7 is shown as 5 and is not overwritten by that.
        const QSignalBlocker quiet(_microSense);
        _microSense->setValue(std::clamp(_settings->microSense(), 1, 5));
    });

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E6E6E6;"));
    rows->addWidget(divider);
    rows->addWidget(new QLabel(texts->rtpLocalPortRange(), this));
    _ports = new RtpPortSelector(container, this);
    rows->addWidget(_ports);
    _rangeText = new QLabel(this);
    _rangeText->setObjectName(QStringLiteral("portRangeText"));
    _rangeText->setAlignment(Qt::AlignCenter);
    rows->addWidget(_rangeText);
    rows->addStretch(1);
    refreshPortText();
    // Both names are needed because the end in the text is the sum of the two settings.
    _portChanges = _settings->getListenable({setting::rtpStartPortRange.name, setting::rtpPortRage.name},
                                            [this] { refreshPortText(); });

    // This needs all four drop-downs to exist, so it comes after they are made.
    fillDevices();
    // A device changed elsewhere shows at once; the lists are read again with it.
    _watch.watch(appDevicesProvider, [this](const AppDevices&) { fillDevices(); });
}

// Starts from the notifier's state and, when a client exists, replaces it with what the engine
// reports. Without a client the lists stay empty, so the boxes are cleared and show no selection,
// whatever the state holds.
void AudioSettings::fillDevices() {
    QStringList inputs;
    QStringList outputs;
    QStringList cameras;
    QStringList cameraNames;
    const AppDevices devices = _container.notifier(appDevicesProvider).state();
    std::optional<QString> capture = devices.captureDevice;
    std::optional<QString> playback = devices.playbackDevice;
    std::optional<QString> ringing = devices.ringingDevice;
    std::optional<QString> camera = devices.videoDevice;
    // Without a running engine there is nothing to choose from.
    if (parlokit::AppClientController::hasClient()) {
        inputs = parlokit::ConfigurationController::getAudioInputDeviceList();
        outputs = parlokit::ConfigurationController::getAudioOutputDeviceList();
        cameras = parlokit::VideoController::getDeviceList();
        for (const QString& device : cameras) {
            const auto settings = parlokit::VideoController::getSettings(device);
            const auto name = settings.find(QStringLiteral("name"));
            // A camera without a name still adds an empty entry, so that names and identifiers
            // stay matched by position.
            cameraNames << (name != settings.end() ? name->second : QString());
        }
        // The rows show the devices the engine uses (playback, capture, ringing).
        const auto current = parlokit::ConfigurationController::getCurrentAudioDevicesIndex();
        // Turns an index into a device, or into nothing when it is out of range. With three
        // outputs and the indexes 2 and 0, playback is the third output and capture the first
        // input; the missing third index reads as -1, so no ringing device is selected.
        const auto at = [](const QStringList& list, int index) {
            return index >= 0 && index < list.size() ? std::optional<QString>(list[index]) : std::nullopt;
        };
        playback = at(outputs, current.value(0, -1));
        capture = at(inputs, current.value(1, -1));
        // Ringing plays through an output device, so its index refers to the output list.
        ringing = at(outputs, current.value(2, -1));
        camera = parlokit::VideoController::getDefaultDevice();
    }
    fill(_capture, inputs, inputs, capture);
    fill(_playback, outputs, outputs, playback);
    fill(_ringing, outputs, outputs, ringing);
    fill(_video, cameras, cameraNames, camera);
}

void AudioSettings::refreshPortText() {
    const auto texts = _container.read(localizationsProvider);
    const int start = _settings->rtpStartPortRange();
    // The end is added in 64 bits, so two large stored values cannot overflow an int.
    _rangeText->setText(
        texts->portRangeFromStartToEnd(start, static_cast<qint64>(start) + _settings->rtpPortRage()));
}

} // namespace talvano
