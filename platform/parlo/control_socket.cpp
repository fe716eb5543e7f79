/*
 * Serves control commands over a Unix stream socket, one JSON text per line in and one reply per
 * line out. start binds the path and launches a thread in serve, which accepts clients one at a
 * time and stays in session until the client leaves. Both loops also poll the _wake pipe, and stop
 * writes to it to end them before it joins the thread and closes the descriptors.
 */
#include "platform/parlo/control_socket.h"

#include "platform/parlo/control.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace platform::parlo {

ControlSocket::~ControlSocket() {
    stop();
}

bool ControlSocket::start(const std::string& path) {
    sockaddr_un address{};
    // The path must leave room for its closing zero byte, which the copy below includes.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    if (::pipe(_wake) != 0)
        return false;
    _listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listen < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    // The mask makes the socket file accessible to its owner only. It applies to the whole
    // process, so it is put back right after bind.
    mode_t old = ::umask(0077);
    int bound = ::bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::umask(old);
    if (bound != 0 || ::listen(_listen, 4) != 0) {
        ::close(_listen);
        // Marks it closed, so that stop does not close the same number again.
        _listen = -1;
        return false;
    }
    _path = path;
    _thread = std::thread([this] { serve(); });
    return true;
}

void ControlSocket::stop() {
    // The exchange lets only the first call through, so an explicit stop followed by the
    // destructor is harmless.
    if (_stopping.exchange(true))
        return;
    if (_wake[1] >= 0) {
        char byte = 1;
        // The byte is never read, so the pipe stays readable and wakes whichever loop is polling.
        [[maybe_unused]] auto n = ::write(_wake[1], &byte, 1);
    }
    if (_thread.joinable()) {
        // A thread cannot join itself, which would be the case if a command run by this thread led
        // here.
        if (_thread.get_id() == std::this_thread::get_id())
            _thread.detach();
        else
            _thread.join();
    }
    if (_listen >= 0)
        ::close(_listen);
    for (int& fd : _wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    _listen = -1;
    // _path is set only after bind and listen succeed, so a failed start removes nothing here.
    if (!_path.empty())
        ::unlink(_path.c_str());
}

void ControlSocket::serve() {
    while (!_stopping) {
        pollfd fds[2] = {{_listen, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        // An interrupted poll comes back here, and the loop condition checks _stopping again.
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // Runs on this same thread, so further clients wait in the backlog until the
                // session ends.
                session(fd);
                ::close(fd);
            }
        }
    }
}

void ControlSocket::session(int fd) {
    std::string buffer;
    char chunk[4096];
    while (!_stopping) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n <= 0)
            return;
        buffer.append(chunk, static_cast<std::size_t>(n));
        if (buffer.size() > (1u << 20))
            return; // a line this long is not a command
        std::size_t end;
        // One read may bring several lines or part of one. Complete lines are answered in order,
        // and the rest stays in buffer for the next read.
        while ((end = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            nlohmann::json reply;
            try {
                auto command = Control::parse(line);
                if (command.is_discarded())
                    reply = Control::runText(line); // its refusal
                else if (command.is_object() && command.value("cmd", "") == "reset")
                    // the socket belongs to the engine that a reset ends
                    reply = {{"ok", false}, {"error", "reset is not available over the socket"}};
                else
                    reply = Control::run(command);
            } catch (const std::exception& e) {
                // nothing may end the socket's thread
                reply = {{"ok", false}, {"error", e.what()}};
            }
            // dump writes no line breaks of its own, so the newline marks the end of the reply.
            std::string out = Control::dump(reply) + "\n";
            std::size_t sent = 0;
            while (sent < out.size()) {
                // send may take only part of the reply, so the loop goes on from sent.
                // MSG_NOSIGNAL turns a vanished client into an error that ends the session instead
                // of a SIGPIPE for the process.
                ssize_t w = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (w <= 0)
                    return;
                sent += static_cast<std::size_t>(w);
            }
        }
    }
}

} // namespace platform::parlo
