/*
 * Helpers for SIP tests that need real peers: they pick loopback UDP ports, run external programs
 * as children and bring up a Kamailio configured from a template. A port is probed by binding and
 * closing it, so it can be lost before the child binds it. The child is therefore watched through
 * /proc until it owns the socket itself, and the registrar tries another port when it does not.
 * The child's pid is the state the process methods share: it is set by a successful spawn and
 * reset to -1 once the child is reaped.
 */
#include "far_ends.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace parlotest {

namespace {

// Closes the socket again, so success only says that the port was free at that moment.
bool bindUdp(int port, int* boundPort) {
    int fd = openLoopbackUdp(port, boundPort);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty, as an empty one matches everywhere.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The inode of the UDP socket bound to 127.0.0.1:port (or any address), 0 when none is.
unsigned long udpSocketInode(int port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        // The inode is the tenth column; the nine before it are read only to get there.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        auto colon = local.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string address = local.substr(0, colon);
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port && (address == "0100007F" || address == "00000000"))
            return inode;
    }
    return 0;
}

bool holdsSocket(pid_t pid, unsigned long inode) {
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    std::error_code ec;
    // With the error code, a directory that cannot be opened, as when the process is gone, gives
    // an empty loop instead of an exception.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code readError;
        if (std::filesystem::read_symlink(fd.path(), readError).string() == wanted)
            return true;
    }
    return false;
}

} // namespace

int openLoopbackUdp(int port, int* boundPort) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    if (boundPort) {
        socklen_t len = sizeof addr;
        // With port 0 the kernel chooses the port at bind, so the number has to be read back.
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        *boundPort = ntohs(addr.sin_port);
    }
    return fd;
}

int freeUdpPort() {
    int port = 0;
    return bindUdp(0, &port) ? port : 0;
}

int freeSippMediaPort() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int port = freeUdpPort();
        int unused = 0;
        // The highest port that passes is 65533, whose partner is 65535.
        if (port > 0 && port + 2 <= 65535 && bindUdp(port + 2, &unused))
            return port;
    }
    return 0;
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& logFile) {
    _logFile = logFile;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in order, so descriptor 1 is already the log when 2 is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means a new group whose id is the child's pid; this is what lets kill(-_pid) reach
    // its descendants too.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The pointers refer to argv's own strings, and the list must end with a null pointer.
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        return false;
    _pid = pid;
    return true;
}

// Polls every 20 ms. A result of -1 can mean no child, a time-out or death by a signal; after a
// time-out the pid is still set.
int ChildProcess::waitExit(int timeoutMs) {
    if (_pid <= 0)
        return -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            kill(-_pid, SIGKILL); // what it left behind in its group
            // Once reaped, the pid may be reused by the system, so it must not be signalled or
            // waited for again.
            _pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

bool ChildProcess::waitUntilBinds(int port, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (_pid > 0 && std::chrono::steady_clock::now() < until) {
        int status = 0;
        // Checked before the socket, so a child that quit because the port was taken ends the wait
        // at once.
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            kill(-_pid, SIGKILL);
            _pid = -1;
            return false;
        }
        if (unsigned long inode = udpSocketInode(port); inode != 0 && holdsSocket(_pid, inode))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void ChildProcess::stop() {
    if (_pid <= 0)
        return;
    kill(-_pid, SIGTERM);
    // The pid tells a time-out from a child that a signal ended, since both give -1; only the
    // first still needs SIGKILL and reaping.
    if (waitExit(3000) == -1 && _pid > 0) {
        kill(-_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
}

std::string ChildProcess::log() const {
    std::ifstream in(_logFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Registrar::start(const std::string& folder, int uasPort) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = freeUdpPort();
        std::ifstream in(sourceTreePath("tests/fixtures/kamailio/kamailio.cfg"));
        std::stringstream text;
        text << in.rdbuf();
        std::string config = replaced(text.str(), "@PORT@", std::to_string(port));
        config = replaced(config, "@DB@", sourceTreePath("tests/fixtures/kamailio/db"));
        config = replaced(config, "@UAS@", std::to_string(uasPort));
        std::string file = folder + "/kamailio.cfg";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Kamailio reads it.
        std::ofstream(file) << config;
        // A failed spawn ends the attempts, as another port would not cure it.
        if (!process.start({"kamailio", "-DD", "-E", "-f", file, "-Y", folder, "-w", folder, "-m", "32", "-M",
                            "4"},
                           folder + "/kamailio.log"))
            return false;
        // a loaded machine may take seconds to start it
        if (process.waitUntilBinds(port, 30000))
            return true;
        process.stop(); // the port was taken meanwhile (it ended at once): another one
    }
    return false;
}

} // namespace parlotest
