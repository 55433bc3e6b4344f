#pragma once

// Servers on 127.0.0.1 that misbehave in ways the scripted loopback server cannot: one that
// trickles its answer, and an address where nothing listens.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace varnel::faults {

// Answers each connection with `head` and the first part of `body` at once, then the last
// `trickled` bytes of the body one at a time, `gap` apart, then closes.
class TrickleServer {
  public:
    TrickleServer(std::string head, std::string body, std::size_t trickled,
                  std::chrono::milliseconds gap);
    ~TrickleServer();
    TrickleServer(const TrickleServer&) = delete;
    TrickleServer& operator=(const TrickleServer&) = delete;

    std::string Address(const std::string& path = "/") const;

  private:
    void Serve();
    void Answer(int client);
    bool Sleep(std::chrono::milliseconds time) const;

    std::string head_;
    std::string body_;
    std::size_t trickled_;
    std::chrono::milliseconds gap_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A port on 127.0.0.1 that is bound but never listens, so every connection is refused.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::string Address(const std::string& path = "/") const;

  private:
    int socket_ = -1;
    int port_ = 0;
};

// How many file descriptors the process has open.
int OpenDescriptorCount();

// Resident memory of the process, from /proc/self/status ("VmRSS", "VmHWM"), in bytes.
std::size_t StatusBytes(const std::string& field);

}  // namespace varnel::faults
