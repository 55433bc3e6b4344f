#pragma once

// A TCP socket bound to a loopback address (127.0.0.1 unless told another of 127/8) on a port
// the system picks or a given one, for the test servers and ports of this folder.

#include <unistd.h>

#include <string>

namespace varnel::test {

class LoopbackSocket {
  public:
    // Throws std::runtime_error when no socket can be bound there.
    explicit LoopbackSocket(const std::string& host = "127.0.0.1", int port = 0);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int Fd() const { return fd_; }
    int Port() const { return port_; }
    const std::string& Host() const { return host_; }

  private:
    std::string host_;
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace varnel::test
