#pragma once

// A loopback HTTP server standing in for the player service: GET /okapi.php answers a page that
// posts its own location.hash to /okapi-report when it loads, POST /okapi-report records the
// body as a report, GET /download.bin answers a file to be saved; every request line is recorded.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnel::test {

class PageServer {
  public:
    PageServer();
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // "http://127.0.0.1:<port>", no trailing slash.
    std::string Address() const;
    // The hashes reported by the player page, oldest first.
    std::vector<std::string> Reports() const;
    // The request lines received ("GET /okapi.php HTTP/1.1"), oldest first.
    std::vector<std::string> Requests() const;

  private:
    void Serve();
    void Answer(int connection);
    void Record(const std::string& requestLine, const std::string& body);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> reports_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace varnel::test
