#pragma once

// A TCP socket bound to 127.0.0.1 on a port the system picks, for the test servers and ports of
// this folder.

#include <unistd.h>

namespace varnel::test {

class LoopbackSocket {
  public:
    // Throws std::runtime_error when no socket can be bound.
    LoopbackSocket();
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int Fd() const { return fd_; }
    int Port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace varnel::test
