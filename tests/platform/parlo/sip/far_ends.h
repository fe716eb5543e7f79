#pragma once

#include "tests/support/source_tree.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace parlotest {

using testsupport::sourceTreePath;

// A scenario file of tests/fixtures/sipp.
inline std::string sippFixture(const std::string& file) {
    return sourceTreePath("tests/fixtures/sipp/" + file);
}

// A free UDP port of 127.0.0.1 (free when asked; the caller binds it at once).
int freeUdpPort();
// SIPp binds its video socket two above the audio port and quits at once when that one is taken, which the
// many RTP sockets of a loaded host make likely: a port with both free.
int freeSippMediaPort();
// A UDP socket bound to port of 127.0.0.1 (0: any free one, then told in boundPort); -1 when taken.
int openLoopbackUdp(int port, int* boundPort = nullptr);

// A program started by a test in a process group of its own, its output in a log file; ended (the
// whole group) when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::vector<std::string>& argv, const std::string& logFile);
    // Waits at most timeoutMs for the program to end by itself; its exit status, or -1.
    int waitExit(int timeoutMs);
    void stop();
    bool running() const { return _pid > 0; }
    // Waits at most timeoutMs until the program itself holds a UDP socket bound to 127.0.0.1:port
    // (not merely someone: the port may have been taken by another process meanwhile); false at
    // once when it ends.
    bool waitUntilBinds(int port, int timeoutMs);
    pid_t pid() const { return _pid; }
    std::string log() const;

private:
    pid_t _pid = -1;
    std::string _logFile;
};

// Kamailio as registrar and relay on 127.0.0.1, with the users of tests/fixtures/kamailio/db.
class Registrar {
public:
    // uasPort: where requests for the user "uas" go.
    bool start(const std::string& folder, int uasPort);
    int port = 0;
    ChildProcess process;
};

} // namespace parlotest
