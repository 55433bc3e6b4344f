#pragma once

// A port on 127.0.0.1 that is bound but never listens, so every connection to it is refused, for
// as long as the object lives.

#include <string>
#include <string_view>

#include "tests/support/loopback_socket.h"

namespace varnel::test {

class RefusingPort {
  public:
    int Port() const { return socket_.Port(); }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Address(std::string_view path = "/") const {
        return "http://127.0.0.1:" + std::to_string(Port()) + std::string(path);
    }

  private:
    LoopbackSocket socket_;
};

}  // namespace varnel::test
