#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace talvano {

// The answer to one byte-range request of an in-memory source.
struct StreamAudioResponse {
    bool rangeRequestsSupported = true;
    std::int64_t sourceLength = 0;
    std::int64_t contentLength = 0;
    std::int64_t offset = 0;
    QString contentType;
    QByteArray body; // the one chunk of the stream

    bool operator==(const StreamAudioResponse&) const = default;
};

// A decoded record held once in memory; the player reads byte ranges of it.
class BufferAudioSource {
public:
    explicit BufferAudioSource(QByteArray bytes, QString contentType = QStringLiteral("audio/x-wav"));

    const QString& id() const { return _id; }
    const QByteArray& bytes() const { return _bytes; }
    const QString& contentType() const { return _contentType; }

    // The range [start, end) of the buffer; a missing start is 0, a missing end the length.
    // Ends outside the buffer are clamped to it, and an end before the start gives no bytes.
    StreamAudioResponse request(std::optional<std::int64_t> start = std::nullopt,
                                std::optional<std::int64_t> end = std::nullopt) const;

private:
    QString _id;
    QByteArray _bytes;
    QString _contentType;
};

// The source as a random-access device for the platform's player: reads copy only the
// asked range out of the one buffer.
class BufferAudioDevice : public QIODevice {
    Q_OBJECT
public:
    explicit BufferAudioDevice(std::shared_ptr<const BufferAudioSource> source, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<const BufferAudioSource> _source;
};

} // namespace talvano
