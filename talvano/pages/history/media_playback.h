#pragma once

// The seam between the record player and Qt Multimedia. Qt Multimedia and the sound server's
// libraries under it live in a library of their own that the player opens when the first record
// view is made, so a start that plays no record maps none of them. Header only: both sides see
// the same definitions.

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QIODevice;

namespace talvano {

// One Qt media player with its audio output. UI thread only.
class MediaPlayback {
public:
    enum class Status { idle, loading, buffering, ready, completed };

    // What the player reports; each may be left empty.
    struct Events {
        std::function<void()> playbackChanged; // playing or processing state
        std::function<void(qint64 ms)> positionChanged;
        std::function<void(qint64 ms)> bufferedPositionChanged;
        std::function<void(qint64 ms)> durationChanged;
        std::function<void(double speed)> speedChanged;
        std::function<void(double volume)> volumeChanged;
        std::function<void(const QString& message)> errorOccurred;
    };

    virtual ~MediaPlayback() = default;

    // Called once, before any other call.
    virtual void setEvents(Events events) = 0;
    // The open device to play, named so that the backend knows its container; null lets go of
    // the current one.
    virtual void setSourceDevice(QIODevice* device, const QUrl& name) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual void setSpeed(double speed) = 0;
    virtual void setVolume(double volume) = 0;

    // Stays true after the end of the media, until pause or stop.
    virtual bool playing() const = 0;
    virtual Status status() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 bufferedPosition() const = 0;
    virtual qint64 duration() const = 0;
    // None until the player has reported one.
    virtual std::optional<double> speed() const = 0;
    virtual double volume() const = 0;
};

// The playback library's one entry point, looked up by this name.
using CreateMediaPlaybackFunction = MediaPlayback* (*)();
inline constexpr const char* createMediaPlaybackSymbol = "talvano_create_media_playback";
// The playback library's file name, next to the executable.
inline constexpr const char* mediaPlaybackLibrary = "libtalvano_media_playback.so";

} // namespace talvano
