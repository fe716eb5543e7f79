#include "talvano/pages/history/audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace talvano {

namespace {

// Qt Multimedia behind the player interface. The device goes with its source; the URL's
// name tells the backend the container, without which it never loads a device.
class MediaAudioPlayer final : public AudioPlayer {
public:
    MediaAudioPlayer() {
        _player.setAudioOutput(&_output);
        connect(&_player, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
        connect(&_player, &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
        connect(&_player, &QMediaPlayer::bufferProgressChanged, this,
                [this](float) { emit bufferedPositionChanged(bufferedPosition()); });
        connect(&_player, &QMediaPlayer::playbackRateChanged, this, [this](qreal rate) {
            _speed = rate;
            emit speedChanged(rate);
        });
        connect(&_output, &QAudioOutput::volumeChanged, this, [this](float v) { emit volumeChanged(v); });
        connect(&_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
                emit bufferedPositionChanged(bufferedPosition());
            }
            emit playbackChanged();
        });
        connect(&_player, &QMediaPlayer::playbackStateChanged, this, [this] { emit playbackChanged(); });
        connect(&_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& text) { emit errorOccurred(text); });
    }

    ~MediaAudioPlayer() override {
        _player.stop();
        _player.setSourceDevice(nullptr);
    }

    void setSource(std::shared_ptr<const BufferAudioSource> source) override {
        _player.setSourceDevice(nullptr);
        _device = std::make_unique<BufferAudioDevice>(std::move(source));
        _device->open(QIODevice::ReadOnly);
        _player.setSourceDevice(_device.get(), QUrl(QStringLiteral("record.wav")));
    }

    void play() override {
        _playing = true;
        if (_player.mediaStatus() == QMediaPlayer::EndOfMedia) {
            _player.setPosition(0);
        }
        _player.play();
        emit playbackChanged();
    }
    void pause() override {
        _playing = false;
        _player.pause();
        emit playbackChanged();
    }
    void stop() override {
        _playing = false;
        _player.stop();
        emit playbackChanged();
    }
    void seek(qint64 positionMs) override {
        const bool ended = _player.mediaStatus() == QMediaPlayer::EndOfMedia;
        _player.setPosition(positionMs);
        // A finished stream stops; seeking while still "playing" goes on playing.
        if (ended && _playing) {
            _player.play();
        }
    }
    void setSpeed(double speed) override { _player.setPlaybackRate(speed); }
    void setVolume(double volume) override { _output.setVolume(static_cast<float>(volume)); }

    bool playing() const override { return _playing; }
    ProcessingState processingState() const override {
        switch (_player.mediaStatus()) {
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::InvalidMedia:
            return ProcessingState::idle;
        case QMediaPlayer::LoadingMedia:
            return ProcessingState::loading;
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
            return ProcessingState::buffering;
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            return ProcessingState::ready;
        case QMediaPlayer::EndOfMedia:
            return ProcessingState::completed;
        }
        return ProcessingState::idle;
    }
    qint64 position() const override { return _player.position(); }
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
    QAudioOutput _output;
    QMediaPlayer _player;
    std::unique_ptr<BufferAudioDevice> _device;
    bool _playing = false;
    std::optional<double> _speed;
};

} // namespace

std::unique_ptr<AudioPlayer> makeMediaAudioPlayer() {
    return std::make_unique<MediaAudioPlayer>();
}

} // namespace talvano
