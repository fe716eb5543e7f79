#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "pbxrest/vats_api/call_history.h"
#include "platform/state/state.h"
#include "talvano/pages/history/audio_player.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <optional>

namespace talvano {

class SeekBar;
class SliderDialog;

// The player a record view makes: the platform's; views under test may be given another.
extern const platform::StateProvider<AudioPlayerFactory> audioPlayerFactoryProvider;

// The record id as the number the PBX knows it by: an integer, else a decimal number; none
// for -1 and for any text that is no number.
std::optional<QString> recordRequestId(const std::optional<QString>& recordId);

// Play, pause and replay; the speed; the volume.
class ControlButtons : public QWidget {
    Q_OBJECT
public:
    enum class PlaybackIcon { play, pause, reload };

    ControlButtons(platform::ProviderContainer& container, AudioPlayer& player, QWidget* parent = nullptr);

    PlaybackIcon playbackIcon() const { return _icon; }
    QToolButton* playbackButton() const { return _playback; }
    QToolButton* speedButton() const { return _speed; }
    QToolButton* volumeButton() const { return _volume; }
    // The dialog the last tap on speed or volume opened, while it is open.
    SliderDialog* openDialog() const;

private:
    void follow();

    platform::ProviderContainer& _container;
    AudioPlayer& _player;
    PlaybackIcon _icon = PlaybackIcon::play;
    QToolButton* _playback;
    QToolButton* _speed;
    QToolButton* _volume;
    QPointer<QDialog> _dialog;
};

// The record of one history entry: fetched when the view is made unless this session has it
// already, played from memory.
class PlayerControls : public QWidget {
    Q_OBJECT
public:
    PlayerControls(platform::ProviderContainer& container, pbxrest::CallHistory entry,
                   QWidget* parent = nullptr);
    ~PlayerControls() override;

    AudioPlayer& player() const { return *_player; }
    ControlButtons* controlButtons() const { return _buttons; }
    SeekBar* seekBar() const { return _seekBar; }
    // The source handed to the player, once the record has come.
    const std::shared_ptr<const BufferAudioSource>& source() const { return _source; }

private:
    // From the session's records, else fetched (or awaited when a fetch runs already).
    void loadRecord(const QString& requestId);
    void init(std::shared_ptr<const BufferAudioSource> source);

    platform::ProviderContainer& _container;
    pbxrest::CallHistory _entry;
    std::unique_ptr<AudioPlayer> _player;
    std::shared_ptr<const BufferAudioSource> _source;
    ControlButtons* _buttons;
    SeekBar* _seekBar;
};

} // namespace talvano
