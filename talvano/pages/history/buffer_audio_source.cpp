/*
 * Serves one in-memory audio buffer in two ways: as an answer to a byte-range request that carries
 * the range as its body, and as a seekable QIODevice that copies straight into the reader's
 * memory. The device shares ownership of the source, so the bytes live as long as the device does.
 */
#include "talvano/pages/history/buffer_audio_source.h"

#include <QUuid>

#include <algorithm>
#include <cstring>

namespace talvano {

BufferAudioSource::BufferAudioSource(QByteArray bytes, QString contentType)
    : _id(QUuid::createUuid().toString(QUuid::WithoutBraces)), _bytes(std::move(bytes)),
      _contentType(std::move(contentType)) {}

StreamAudioResponse BufferAudioSource::request(std::optional<std::int64_t> start,
                                               std::optional<std::int64_t> end) const {
    const std::int64_t length = _bytes.size();
    // The start is clamped first so that the next clamp has valid bounds. With 10 bytes, 8 to 20
    // gives offset 8 and length 2; 6 to 3 gives offset 6 and length 0.
    const std::int64_t from = std::clamp<std::int64_t>(start.value_or(0), 0, length);
    const std::int64_t to = std::clamp<std::int64_t>(end.value_or(length), from, length);
    StreamAudioResponse answer;
    answer.sourceLength = length;
    answer.contentLength = to - from;
    answer.offset = from;
    answer.contentType = _contentType;
    answer.body = _bytes.mid(from, to - from);
    return answer;
}

BufferAudioDevice::BufferAudioDevice(std::shared_ptr<const BufferAudioSource> source, QObject* parent)
    : QIODevice(parent), _source(std::move(source)) {}

qint64 BufferAudioDevice::size() const {
    return _source->bytes().size();
}

qint64 BufferAudioDevice::readData(char* data, qint64 maxSize) {
    const qint64 at = pos();
    if (at >= size()) {
        return -1;
    }
    // Straight from the buffer: the answer's body would be one more copy of the chunk.
    const qint64 count = std::min(maxSize, size() - at);
    std::memcpy(data, _source->bytes().constData() + at, static_cast<std::size_t>(count));
    return count;
}

} // namespace talvano
