#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QSpinBox;

namespace talvano {

class Settings;

// The local RTP port range: a slider from 0 to 65535 with two thumbs, in steps of 50. A
// move stores the start and the count (end minus start).
class RtpPortSelector : public QWidget {
public:
    static constexpr int maximum = 65535;
    static constexpr int step = 50;
    static constexpr int labelEvery = 20000;

    explicit RtpPortSelector(platform::ProviderContainer& container, QWidget* parent = nullptr);

    const std::pair<int, int>& currentValues() const { return _currentValues; }
    // A change to (start, end), as a drag makes it.
    void onChanged(int start, int end);
    // Where a value sits on the track, in widget coordinates.
    int xOf(int value) const;

    QSize sizeHint() const override { return {300, 56}; }
    QSize minimumSizeHint() const override { return {120, 56}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int valueAt(int x) const;
    int snap(int value) const;
    QRect track() const;

    std::shared_ptr<Settings> _settings;
    std::pair<int, int> _currentValues;
    // 0 start thumb, 1 end thumb, -1 none.
    int _dragged = -1;
};

// "/settings/audio": the devices of the signed-in account, the audio preferences, the
// microphone sensitivity and the RTP port range.
class AudioSettings : public QWidget {
public:
    explicit AudioSettings(platform::ProviderContainer& container, QWidget* parent = nullptr);

    QComboBox* captureDevices() const { return _capture; }
    QComboBox* playbackDevices() const { return _playback; }
    QComboBox* ringingDevices() const { return _ringing; }
    QComboBox* videoDevices() const { return _video; }
    QSpinBox* microphoneSensitivity() const { return _microSense; }
    RtpPortSelector* portSelector() const { return _ports; }
    QLabel* portRangeText() const { return _rangeText; }

private:
    void fillDevices();
    void refreshPortText();

    platform::ProviderContainer& _container;
    std::shared_ptr<Settings> _settings;
    QComboBox* _capture;
    QComboBox* _playback;
    QComboBox* _ringing;
    QComboBox* _video;
    QSpinBox* _microSense;
    RtpPortSelector* _ports;
    QLabel* _rangeText;
    platform::Subscription _portChanges;
    platform::Subscription _senseChanges;
    platform::ViewWatch _watch;
};

} // namespace talvano
