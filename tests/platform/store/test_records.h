/*
 * Gives the store tests two record types with binary adapters, and a logger that keeps its lines
 * for later checks. The adapters cover two layouts: Note is written as numbered fields, so absent
 * ones can get defaults, while Direction is a single bare byte. In each adapter read has to take
 * exactly what write puts out, in the same form.
 */
#pragma once

#include "platform/log/logger.h"
#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"
#include "platform/store/record_adapter.h"

#include <QStringList>

#include <cstdint>

namespace storetest {

// A record with fields: 0 title (text), 1 count (integer, 0 when missing), 2 tags (list of texts or null).
struct Note {
    QString title;
    std::int64_t count = 0;
    QStringList tags;
    bool operator==(const Note&) const = default;
};

class NoteAdapter final : public platform::RecordAdapter<Note> {
public:
    std::uint8_t typeId() const override { return 9; }
    Note read(platform::BinaryReader& reader) const override {
        const auto fields = reader.readFields();
        Note note;
        // The title has no default, so it is fetched with required. The other two fields go
        // through value and a null check: a record without them reads as count 0 and no tags.
        note.title = fields.required(0).toText();
        note.count = fields.value(1).isNull() ? 0 : fields.value(1).toInteger();
        if (!fields.value(2).isNull()) {
            for (const auto& tag : fields.value(2).toList()) {
                note.tags << tag.toText();
            }
        }
        return note;
    }
    void write(platform::BinaryWriter& writer, const Note& note) const override {
        platform::StoreValue::List tags;
        for (const auto& tag : note.tags) {
            tags.emplace_back(tag);
        }
        // Has to equal the number of writeField calls that follow.
        writer.writeFieldCount(3);
        writer.writeField(0, note.title);
        writer.writeField(1, note.count);
        // An empty list is stored as null, which read turns back into an empty list, so a Note
        // comes back equal to the one written.
        writer.writeField(2, note.tags.isEmpty() ? platform::StoreValue() : platform::StoreValue(tags));
    }
};

// A record without field count: one byte, 2 for `remote`, anything else `local`.
enum class Direction { local, remote };

class DirectionAdapter final : public platform::RecordAdapter<Direction> {
public:
    std::uint8_t typeId() const override { return 6; }
    Direction read(platform::BinaryReader& reader) const override {
        return reader.readByte() == 2 ? Direction::remote : Direction::local;
    }
    void write(platform::BinaryWriter& writer, const Direction& direction) const override {
        writer.writeByte(direction == Direction::remote ? 2 : 1);
    }
};

// Keeps every line, for checks on what was logged.
class RecordingLogger final : public platform::Logger {
public:
    using Logger::log;
    void log(platform::LogLevel level, const QString& message) override { lines.push_back({level, message}); }
    // Each string contains the empty string, so leaving out the part counts all lines of the
    // level.
    int count(platform::LogLevel level, const QString& part = {}) const {
        int n = 0;
        for (const auto& line : lines) {
            if (line.level == level && line.message.contains(part)) {
                ++n;
            }
        }
        return n;
    }
    QString all() const {
        QString text;
        for (const auto& line : lines) {
            text += line.message + QLatin1Char('\n');
        }
        return text;
    }

    struct Line {
        platform::LogLevel level;
        QString message;
    };
    std::vector<Line> lines;
};

} // namespace storetest
