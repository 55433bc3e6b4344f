/*
 * Makes an IPv4 TCP socket, binds it to an address of 127/8 and owns its descriptor until
 * destruction. It does not call listen.
 */
#include "tests/support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <stdexcept>

namespace varnel::test {

LoopbackSocket::LoopbackSocket(const std::string& host, int port)
    : host_(host), fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool loopback = inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1 &&
                          (ntohl(address.sin_addr.s_addr) >> 24) == 127;
    const int reuse = 1;
    socklen_t length = sizeof address;
    if (fd_ < 0 || !loopback ||
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when the constructor throws, so the descriptor has to be
        // closed here.
        if (fd_ >= 0) {
            close(fd_);
        }
        throw std::runtime_error("test support: cannot bind a socket on " + host + ":" +
                                 std::to_string(port));
    }
    // getsockname has filled in the bound address, so a request for port 0 ends with the port the
    // system picked.
    port_ = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket() {
    close(fd_);
}

}  // namespace varnel::test
