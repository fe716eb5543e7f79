/*
 * Reports a finished call to a local PBX with a single HTTP request over a non-blocking socket.
 * report() checks the address, connects, sends the JSON from body() and judges the answer by its
 * status code alone. Each wait goes through waitFor() with its own time limit, so a slow peer can
 * use up several limits in one report.
 */
#include "platform/parlo/finished_call_reporter.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::parlo {

namespace {

// The engine thread waits at most this long for the PBX at each step.
constexpr int stepTimeoutMs = 500;

// An interrupted poll starts again with the full time. A descriptor that signals only an error or
// hang-up counts as not ready.
bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    int n = 0;
    do {
        n = ::poll(&p, 1, stepTimeoutMs);
    } while (n < 0 && errno == EINTR);
    return n == 1 && (p.revents & events) != 0;
}

bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        if (!waitFor(fd, POLLOUT))
            return false;
        // The kernel may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
        // connection closed by the peer into an error return; otherwise SIGPIPE could end the
        // process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The status code of the answer's first line, 0 when there is none in time.
int readStatus(int fd) {
    std::string head;
    char buf[256];
    // The size limit stops a peer that never ends its first line. If the peer closes early,
    // whatever has arrived is still parsed.
    while (head.find("\r\n") == std::string::npos && head.size() < 1024) {
        if (!waitFor(fd, POLLIN))
            return 0;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        head.append(buf, static_cast<std::size_t>(n));
    }
    // "HTTP/1.1 204 No Content"
    const auto space = head.find(' ');
    if (head.rfind("HTTP/1.", 0) != 0 || space == std::string::npos)
        return 0;
    // In the example above the space is at index 8, so atoi reads from index 9, stops after the
    // digits and gives 204. Text without a number gives 0.
    return std::atoi(head.c_str() + space + 1);
}

} // namespace

std::optional<std::pair<std::string, uint16_t>> FinishedCallReporter::loopbackAddress(const std::string& address) {
    const auto colon = address.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string host = address.substr(0, colon);
    const std::string portText = address.substr(colon + 1);
    in_addr ip{};
    if (::inet_pton(AF_INET, host.c_str(), &ip) != 1 || (ntohl(ip.s_addr) >> 24) != 127)
        return std::nullopt;
    // Digits only, and five at most, keep signs, blanks and overflow away from strtol; "99999"
    // passes here and fails the range check below.
    if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long port = std::strtol(portText.c_str(), nullptr, 10);
    if (port < 1 || port > 65535)
        return std::nullopt;
    return std::make_pair(host, static_cast<uint16_t>(port));
}

std::string FinishedCallReporter::body(const FinishedCall& call) {
    // Every inner pair begins with a string, which makes the library build an object and not an
    // array.
    return nlohmann::json{{"user", call.user},
                          {"peer", call.peer},
                          {"outgoing", call.outgoing},
                          {"answered", call.answered},
                          {"startedAtMs", call.startedAtMs},
                          {"talkedMs", call.talkedMs}}
        .dump();
}

bool FinishedCallReporter::report(const std::string& address, const FinishedCall& call) {
    const auto target = loopbackAddress(address);
    if (!target) {
        std::fprintf(stderr, "parlo: finished calls go to a loopback address only, not %s\n", address.c_str());
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(target->second);
    ::inet_pton(AF_INET, target->first.c_str(), &peer.sin_addr);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    // A non-blocking connect usually reports EINPROGRESS. Becoming writable only means that the
    // attempt is over; SO_ERROR tells whether it succeeded.
    if (!connected && errno == EINPROGRESS && waitFor(fd, POLLOUT)) {
        int error = 0;
        socklen_t length = sizeof error;
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    const std::string content = body(call);
    const std::string request = "POST /demo/finished-calls HTTP/1.1\r\nHost: " + address +
                                "\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(content.size()) + "\r\nConnection: close\r\n\r\n" + content;
    // A failed connection, a failed send and a missing answer all become 0, which the range check
    // below treats like any refusal.
    const int status = connected && sendAll(fd, request) ? readStatus(fd) : 0;
    ::close(fd);
    if (status < 200 || status >= 300) {
        std::fprintf(stderr, "parlo: the finished call was not taken at %s (status %d)\n", address.c_str(),
                     status);
        return false;
    }
    return true;
}

} // namespace platform::parlo
