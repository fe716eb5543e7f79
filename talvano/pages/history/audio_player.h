#pragma once

#include "talvano/pages/history/buffer_audio_source.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvano {

// What the record player's buttons and seek bar need from the platform's audio player.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class ProcessingState { idle, loading, buffering, ready, completed };

    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Loads the source; a source the player cannot load is reported by errorOccurred.
    virtual void setSource(std::shared_ptr<const BufferAudioSource> source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual void setSpeed(double speed) = 0;
    virtual void setVolume(double volume) = 0;

    // Stays true after the end of the media, until pause or stop.
    virtual bool playing() const = 0;
    virtual ProcessingState processingState() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 bufferedPosition() const = 0;
    virtual qint64 duration() const = 0;
    // None until the player has reported one.
    virtual std::optional<double> speed() const = 0;
    virtual double volume() const = 0;

signals:
    void playbackChanged(); // playing or processing state
    void positionChanged(qint64 ms);
    void bufferedPositionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void speedChanged(double speed);
    void volumeChanged(double volume);
    void errorOccurred(const QString& message);
};

// Makes the player of one record view.
using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

// The platform's player (Qt Multimedia).
std::unique_ptr<AudioPlayer> makeMediaAudioPlayer();

} // namespace talvano
