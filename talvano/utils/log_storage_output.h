#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace talvano {

// Where a window's log lines go: the file <folder>/<stem>.log, opened for
// appending (and created when missing) once and kept open, and standard
// output. Windows of one type share the file; each event is one write, so
// their events interleave whole.
//
// Writing never throws. When the file cannot be opened or written, the event
// still reaches standard output, followed by a note of the failure; the note
// comes once per run of failures, not for every event.
class LogStorageOutput {
public:
    LogStorageOutput(const QString& folder, const QString& stem);
    LogStorageOutput(const LogStorageOutput&) = delete;
    LogStorageOutput& operator=(const LogStorageOutput&) = delete;

    // One event: its lines joined by line breaks plus a final one to the
    // file; joined by "|" as one line to standard output.
    void output(const QStringList& lines) noexcept;

    const QString& filePath() const noexcept { return _path; }

private:
    void reportFailure(const QString& reason) noexcept;

    QString _path;
    QFile _file;
    bool _failing = false;
};

} // namespace talvano
