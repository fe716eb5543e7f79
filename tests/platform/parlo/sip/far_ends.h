#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace parlotest {

// A free UDP port of 127.0.0.1 (free when asked; the caller binds it at once).
int freeUdpPort();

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

// Waits until something has bound the UDP port of 127.0.0.1 (bounded).
bool waitUntilBound(int port, int timeoutMs);

} // namespace parlotest
