/*
 * Drives one QMediaPlayer with its audio output and passes their signals on to the callbacks given
 * to setEvents. Qt's own playback state falls to stopped at the end of the media, so a separate
 * _playing flag keeps what the user asked for; together with the completed status it tells a
 * finished record from a paused one. The exported function at the end creates the object and hands
 * over its ownership.
 */
#include "talvano/pages/history/media_playback.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>

#include <utility>

namespace talvano {

namespace {

// Qt Multimedia behind the playback seam. The device goes with its source; the URL's name
// tells the backend the container, without which it never loads a device.
class QtMediaPlayback final : public MediaPlayback {
public:
    QtMediaPlayback() { _player.setAudioOutput(&_output); }

    // Runs while all members are still alive, so changes caused by the stop can still be reported
    // through _events.
    ~QtMediaPlayback() override {
        _player.stop();
        _player.setSourceDevice(nullptr);
    }

    void setEvents(Events events) override {
        // Stored first: the handlers below look up their callback in _events each time they fire.
        // Each call of setEvents would add another set of connections, hence one call per object.
        _events = std::move(events);
        QObject::connect(&_player, &QMediaPlayer::positionChanged, &_player,
                         [this](qint64 ms) { report(_events.positionChanged, ms); });
        QObject::connect(&_player, &QMediaPlayer::durationChanged, &_player,
                         [this](qint64 ms) { report(_events.durationChanged, ms); });
        // The progress fraction is ignored; what is reported is the position in milliseconds from
        // bufferedPosition().
        QObject::connect(&_player, &QMediaPlayer::bufferProgressChanged, &_player,
                         [this](float) { report(_events.bufferedPositionChanged, bufferedPosition()); });
        QObject::connect(&_player, &QMediaPlayer::playbackRateChanged, &_player, [this](qreal rate) {
            // Stored before the report, because ControlButtons::follow answers speedChanged by
            // reading speed() again.
            _speed = rate;
            report(_events.speedChanged, rate);
        });
        QObject::connect(&_output, &QAudioOutput::volumeChanged, &_output,
                         [this](float v) { report(_events.volumeChanged, v); });
        QObject::connect(
            &_player, &QMediaPlayer::mediaStatusChanged, &_player, [this](QMediaPlayer::MediaStatus status) {
                // bufferedPosition() depends on the media status, so a change of status alone can
                // move it from 0 to the full duration.
                if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
                    report(_events.bufferedPositionChanged, bufferedPosition());
                }
                report(_events.playbackChanged);
            });
        QObject::connect(&_player, &QMediaPlayer::playbackStateChanged, &_player,
                         [this] { report(_events.playbackChanged); });
        QObject::connect(
            &_player, &QMediaPlayer::errorOccurred, &_player,
            [this](QMediaPlayer::Error, const QString& text) { report(_events.errorOccurred, text); });
    }

    void setSourceDevice(QIODevice* device, const QUrl& name) override {
        _player.setSourceDevice(device, name);
    }

    void play() override {
        // Set before the call into Qt, so a listener reached during that call already sees
        // playing() as true.
        _playing = true;
        if (_player.mediaStatus() == QMediaPlayer::EndOfMedia) {
            _player.setPosition(0);
        }
        _player.play();
        report(_events.playbackChanged);
    }
    void pause() override {
        _playing = false;
        _player.pause();
        report(_events.playbackChanged);
    }
    void stop() override {
        _playing = false;
        _player.stop();
        // Reported by hand because _playing can change when Qt's state does not: after the end of
        // the media Qt is already stopped, yet this call turns playing() false.
        report(_events.playbackChanged);
    }
    void seek(qint64 positionMs) override {
        // Read before the move, since setting the position may change the media status. At the end
        // of a record with _playing still true, seek(0) therefore replays it; after a pause it
        // only moves the position.
        const bool ended = _player.mediaStatus() == QMediaPlayer::EndOfMedia;
        _player.setPosition(positionMs);
        // A finished stream stops; seeking while still "playing" goes on playing.
        if (ended && _playing) {
            _player.play();
        }
    }
    void setSpeed(double speed) override { _player.setPlaybackRate(speed); }
    // Qt holds the volume as a float, so 0.8 reads back as about 0.800000012; do not compare it
    // for equality.
    void setVolume(double volume) override { _output.setVolume(static_cast<float>(volume)); }

    bool playing() const override { return _playing; }
    // Media that cannot be played counts as idle here; the failure itself travels through
    // errorOccurred.
    Status status() const override {
        switch (_player.mediaStatus()) {
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::InvalidMedia:
            return Status::idle;
        case QMediaPlayer::LoadingMedia:
            return Status::loading;
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
            return Status::buffering;
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            return Status::ready;
        case QMediaPlayer::EndOfMedia:
            return Status::completed;
        }
        return Status::idle;
    }
    qint64 position() const override { return _player.position(); }
    // All or nothing: a record of 60000 ms gives 0 while loading and 60000 once loaded.
    qint64 bufferedPosition() const override {
        const auto status = _player.mediaStatus();
        // The whole record is in memory once it has loaded.
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
                       status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::BufferingMedia
                   ? _player.duration()
                   : 0;
    }
    qint64 duration() const override { return _player.duration(); }
    std::optional<double> speed() const override { return _speed; }
    double volume() const override { return _output.volume(); }

private:
    // Calling an empty std::function throws, so callbacks left empty are skipped here.
    template <typename Event, typename... Args> static void report(const Event& event, Args&&... args) {
        if (event) {
            event(std::forward<Args>(args)...);
        }
    }

    // Declared before the player that points to it, so it is destroyed after the player.
    QAudioOutput _output;
    QMediaPlayer _player;
    Events _events;
    bool _playing = false;
    std::optional<double> _speed;
};

} // namespace

} // namespace talvano

// C linkage keeps the name unmangled for dlsym, and default visibility exports it even in a build
// that hides symbols. The name must equal createMediaPlaybackSymbol, which no compiler checks.
extern "C" __attribute__((visibility("default"))) talvano::MediaPlayback* talvano_create_media_playback() {
    return new talvano::QtMediaPlayback();
}
