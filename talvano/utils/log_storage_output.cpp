#include "talvano/utils/log_storage_output.h"

#include <QByteArray>

#include <cstdio>

namespace talvano {

namespace {

void writeStdout(const QByteArray& line) noexcept {
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

LogStorageOutput::LogStorageOutput(const QString& folder, const QString& stem)
    : _path(folder + QLatin1Char('/') + stem + QStringLiteral(".log")), _file(_path) {
    // Unbuffered: every event is one append to the file, visible at once.
    // Private to the user, also a file an older build made with wider rights.
    const QFile::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, ownerOnly)) {
        reportFailure(_file.errorString());
    } else {
        _file.setPermissions(ownerOnly);
    }
}

void LogStorageOutput::output(const QStringList& lines) noexcept {
    try {
        const QByteArray entry = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
        QString failure;
        if (!_file.isOpen()) {
            failure = QStringLiteral("the file is not open");
        } else if (_file.write(entry) != entry.size()) {
            failure = _file.errorString();
        }
        writeStdout(lines.join(QLatin1Char('|')).toUtf8());
        if (failure.isEmpty()) {
            _failing = false;
        } else {
            reportFailure(failure);
        }
    } catch (...) {
        // Out of memory while formatting: nothing sensible is left to do.
    }
}

void LogStorageOutput::reportFailure(const QString& reason) noexcept {
    if (_failing) {
        return;
    }
    _failing = true;
    try {
        writeStdout(
            (QStringLiteral("LogStorageOutput: cannot write ") + _path + QStringLiteral(": ") + reason)
                .toUtf8());
    } catch (...) {
    }
}

} // namespace talvano
