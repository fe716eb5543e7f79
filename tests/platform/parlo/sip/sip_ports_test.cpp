// The SIP engine's own port is its alone: other programs' sockets that allow address reuse (another SIP
// program, a registrar) never share it, or the answers meant for the engine would reach them.
#include "sip_session.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace parlotest {

namespace {

struct UdpSocket {
    std::string address; // hex, as the system's table writes it
    int port = 0;
    unsigned long inode = 0;
};

std::vector<UdpSocket> udpSockets() {
    std::vector<UdpSocket> out;
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        UdpSocket s;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> s.inode))
            continue;
        auto colon = local.find(':');
        s.address = local.substr(0, colon);
        s.port = std::stoi(local.substr(colon + 1), nullptr, 16);
        out.push_back(s);
    }
    return out;
}

std::set<unsigned long> ownSocketInodes() {
    std::set<unsigned long> out;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code readError;
        std::string target = std::filesystem::read_symlink(fd.path(), readError).string();
        if (target.rfind("socket:[", 0) == 0)
            out.insert(std::stoul(target.substr(8)));
    }
    return out;
}

class SipPortsTest : public SipSession {
protected:
    void TearDown() override {
        for (int fd : held)
            close(fd);
        SipSession::TearDown();
    }
    // Sockets open to address reuse on many of the system's free ports of 127.0.0.1, as other programs hold them.
    void holdPorts(int count) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        const auto wanted = static_cast<rlim_t>(count + 512);
        if (limit.rlim_cur < wanted) {
            limit.rlim_cur = wanted;
            limit.rlim_max = std::max(limit.rlim_max, wanted); // as root
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            if (fd < 0)
                break;
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // bound without reuse first: a port nobody holds (not the registrar's), then open to reuse
            if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                close(fd);
                break;
            }
            int on = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            held.push_back(fd);
        }
    }
    std::vector<int> held;
};

TEST_F(SipPortsTest, TheEnginesSipPortIsSharedWithNoOtherSocket) {
    // some 40% of the system's free ports: a port shared by chance is all but certain over the rounds
    holdPorts(12000);
    ASSERT_GE(held.size(), 6000u) << "the test could not hold ports";
    std::set<unsigned long> heldInodes = ownSocketInodes();
    for (int round = 0; round < 8; ++round) {
        startEngine();
        ASSERT_TRUE(signIn("alice", "alice-Secret-1")) << "round " << round << "\n" << registrar.process.log();
        // the engine's SIP socket: ours, on any address (the held ones are on 127.0.0.1 alone)
        std::set<unsigned long> mine = ownSocketInodes();
        int enginePort = 0;
        auto sockets = udpSockets();
        for (const auto& s : sockets) {
            if (mine.count(s.inode) && !heldInodes.count(s.inode) && s.address == "00000000")
                enginePort = s.port;
        }
        ASSERT_NE(enginePort, 0) << "round " << round;
        int sharing = 0;
        for (const auto& s : sockets)
            sharing += s.port == enginePort ? 1 : 0;
        EXPECT_EQ(sharing, 1) << "round " << round << ": port " << enginePort << " is held by others too";
        client.reset();
    }
}

} // namespace

} // namespace parlotest
