/*
 * Finds the playback library beside the executable, creates a MediaPlayback from it, then forwards
 * player calls to it and turns its callbacks into Qt signals. When the library or its entry cannot
 * be had, the player still exists: the transport calls do nothing, the getters give resting values
 * and setSource reports the error. The playback reads the record through a plain pointer to a
 * device owned here, so it must let go of a device before that device is freed.
 */
#include "talvano/pages/history/audio_player.h"
#include "talvano/pages/history/media_playback.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace talvano {

namespace {

// The entry of the playback library next to the executable, opened once and never closed: Qt
// Multimedia keeps threads and plug-ins of its own once it has started.
CreateMediaPlaybackFunction playbackEntry() {
    // The static is set on the first call and keeps its value, a failure included: once null, it
    // stays null for the life of the process.
    static const CreateMediaPlaybackFunction entry = []() -> CreateMediaPlaybackFunction {
        std::error_code error;
        // The link gives the executable's own path, so the lookup does not depend on the working
        // directory. The error_code form reports a failure without throwing.
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            return nullptr;
        }
        const auto path = exe.parent_path() / mediaPlaybackLibrary;
        // RTLD_NOW makes an unresolved function fail here, not in the middle of playback.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            return nullptr;
        }
        return reinterpret_cast<CreateMediaPlaybackFunction>(dlsym(handle, createMediaPlaybackSymbol));
    }();
    return entry;
}

AudioPlayer::ProcessingState processingStateOf(MediaPlayback::Status status) {
    switch (status) {
    case MediaPlayback::Status::idle:
        return AudioPlayer::ProcessingState::idle;
    case MediaPlayback::Status::loading:
        return AudioPlayer::ProcessingState::loading;
    case MediaPlayback::Status::buffering:
        return AudioPlayer::ProcessingState::buffering;
    case MediaPlayback::Status::ready:
        return AudioPlayer::ProcessingState::ready;
    case MediaPlayback::Status::completed:
        return AudioPlayer::ProcessingState::completed;
    }
    // The switch has no default, so a compiler can warn of an unhandled Status; this return serves
    // values outside the enumeration.
    return AudioPlayer::ProcessingState::idle;
}

// Qt Multimedia, through the playback library, behind the player interface. Without the library
// every source fails to load, as one the backend cannot play.
class MediaAudioPlayer final : public AudioPlayer {
public:
    MediaAudioPlayer() {
        const CreateMediaPlaybackFunction create = playbackEntry();
        // The entry returns an object the caller owns; a library without the entry symbol counts
        // as no library at all. Nothing is reported yet, since no one can have connected to
        // errorOccurred during construction.
        _playback.reset(create ? create() : nullptr);
        if (!_playback) {
            return;
        }
        // The callbacks are matched to the fields of Events by position. Three of them take a
        // qint64, so two in the wrong order would still compile.
        _playback->setEvents(MediaPlayback::Events{
            [this] { emit playbackChanged(); },
            [this](qint64 ms) { emit positionChanged(ms); },
            [this](qint64 ms) { emit bufferedPositionChanged(ms); },
            [this](qint64 ms) { emit durationChanged(ms); },
            [this](double speed) { emit speedChanged(speed); },
            [this](double volume) { emit volumeChanged(volume); },
            [this](const QString& message) { emit errorOccurred(message); },
        });
    }

    ~MediaAudioPlayer() override {
        // The playback lets go of the device before the device goes.
        _playback.reset();
    }

    void setSource(std::shared_ptr<const BufferAudioSource> source) override {
        if (!_playback) {
            emit errorOccurred(QStringLiteral("the audio player library %1 cannot be opened")
                                   .arg(QString::fromLatin1(mediaPlaybackLibrary)));
            return;
        }
        // The old device is detached first, because the assignment to _device below frees it.
        _playback->setSourceDevice(nullptr, QUrl());
        _device = std::make_unique<BufferAudioDevice>(std::move(source));
        _device->open(QIODevice::ReadOnly);
        // The name opens no file: the bytes come from the device, and the .wav ending only tells
        // the container.
        _playback->setSourceDevice(_device.get(), QUrl(QStringLiteral("record.wav")));
    }

    void play() override {
        if (_playback) {
            _playback->play();
        }
    }
    void pause() override {
        if (_playback) {
            _playback->pause();
        }
    }
    void stop() override {
        if (_playback) {
            _playback->stop();
        }
    }
    void seek(qint64 positionMs) override {
        if (_playback) {
            _playback->seek(positionMs);
        }
    }
    void setSpeed(double speed) override {
        if (_playback) {
            _playback->setSpeed(speed);
        }
    }
    void setVolume(double volume) override {
        if (_playback) {
            _playback->setVolume(volume);
        }
    }

    bool playing() const override { return _playback && _playback->playing(); }
    ProcessingState processingState() const override {
        return _playback ? processingStateOf(_playback->status()) : ProcessingState::idle;
    }
    qint64 position() const override { return _playback ? _playback->position() : 0; }
    qint64 bufferedPosition() const override { return _playback ? _playback->bufferedPosition() : 0; }
    qint64 duration() const override { return _playback ? _playback->duration() : 0; }
    std::optional<double> speed() const override { return _playback ? _playback->speed() : std::nullopt; }
    double volume() const override { return _playback ? _playback->volume() : 1.0; }

private:
    // Declared before _playback and therefore destroyed after it.
    std::unique_ptr<BufferAudioDevice> _device;
    std::unique_ptr<MediaPlayback> _playback;
};

} // namespace

std::unique_ptr<AudioPlayer> makeMediaAudioPlayer() {
    return std::make_unique<MediaAudioPlayer>();
}

} // namespace talvano
