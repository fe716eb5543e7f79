#pragma once

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

namespace logtest {

// Sends this process's standard output into a pipe until finish(). Keep the
// captured text small (a pipe holds 64 KiB).
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        if (pipe(_pipe) != 0) {
            return;
        }
        _saved = dup(STDOUT_FILENO);
        dup2(_pipe[1], STDOUT_FILENO);
        close(_pipe[1]);
    }
    ~StdoutCapture() { finish(); }

    QByteArray finish() {
        if (_saved < 0) {
            return _text;
        }
        std::fflush(stdout);
        dup2(_saved, STDOUT_FILENO); // closes the last write end of the pipe
        close(_saved);
        _saved = -1;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(_pipe[0], buffer, sizeof buffer)) > 0) {
            _text.append(buffer, static_cast<qsizetype>(n));
        }
        close(_pipe[0]);
        return _text;
    }

private:
    int _pipe[2] = {-1, -1};
    int _saved = -1;
    QByteArray _text;
};

} // namespace logtest
