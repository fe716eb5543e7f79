#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace platform::parlo {

// The control commands as JSON lines over a Unix socket; one reply line per
// command. The socket file is made private to the user.
class ControlSocket {
public:
    ControlSocket() = default;
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    bool start(const std::string& path);
    void stop();

private:
    void serve();
    void session(int fd);

    std::string _path;
    int _listen = -1;
    int _wake[2] = {-1, -1};
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

} // namespace platform::parlo
