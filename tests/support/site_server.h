#pragma once

// The search site on loopback: answers every request with one page, remembers the requests.

#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "tests/support/loopback_server.h"

namespace varnel::test {

class SiteServer {
  public:
    // "http://127.0.0.1:<port>", no trailing slash: the form of the search site's address.
    std::string Address() const { return server_.Address(""); }

    void Serve(std::string body, std::string contentType = "text/html") {
        const std::lock_guard lock(mutex_);
        body_ = std::move(body);
        contentType_ = std::move(contentType);
    }
    // Runs on the server's thread when a request has arrived, before it is answered.
    void OnRequest(std::function<void()> callback) {
        const std::lock_guard lock(mutex_);
        onRequest_ = std::move(callback);
    }

    int RequestCount() const { return static_cast<int>(server_.RequestCount()); }
    // "GET /?s=...&p=1 HTTP/1.1" of the last request.
    std::string LastRequestLine() const {
        const auto requests = server_.Requests();
        if (requests.empty()) {
            return {};
        }
        return requests.back().substr(0, requests.back().find("\r\n"));
    }
    // The path and query of the last request.
    std::string LastRequestTarget() const {
        const std::string line = LastRequestLine();
        const std::size_t begin = line.find(' ') + 1;
        return line.substr(begin, line.rfind(' ') - begin);
    }

  private:
    ServerReply Answer(const std::string&) {
        const std::lock_guard lock(mutex_);
        if (onRequest_) {
            onRequest_();
        }
        return LoopbackServer::Reply(200, "OK", "Content-Type: " + contentType_ + "\r\n", body_);
    }

    mutable std::mutex mutex_;
    std::string body_;
    std::string contentType_;
    std::function<void()> onRequest_;
    LoopbackServer server_{[this](const std::string& request) { return Answer(request); }};
};

}  // namespace varnel::test
