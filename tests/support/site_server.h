#pragma once

// The search site on loopback: answers every request with one page, at once or after a pause, or
// never; remembers the requests.

#include <chrono>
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
    // From now on each answer waits this long after the request has arrived.
    void AnswerAfter(std::chrono::milliseconds pause) {
        const std::lock_guard lock(mutex_);
        pause_ = pause;
        neverAnswer_ = false;
    }
    // From now on the site accepts each request and never answers it, until the program hangs up.
    void NeverAnswer() {
        const std::lock_guard lock(mutex_);
        neverAnswer_ = true;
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
    // Connections the program closed before an answer had gone out whole; see LoopbackServer.
    bool AwaitHangUps(std::size_t count,
                      std::chrono::milliseconds patience = std::chrono::seconds(5)) const {
        return server_.AwaitHangUps(count, patience);
    }
    std::size_t HangUps() const { return server_.HangUps(); }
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
        if (neverAnswer_) {
            return ServerReply{"", ServerReply::Then::Stall};
        }
        const std::string answer =
            LoopbackServer::Response(200, "OK", "Content-Type: " + contentType_ + "\r\n", body_);
        if (pause_.count() == 0) {
            return ServerReply{answer};
        }
        ServerReply delayed{""};
        delayed.pieces = {answer};
        delayed.piecePause = pause_;
        return delayed;
    }

    mutable std::mutex mutex_;
    std::string body_;
    std::string contentType_;
    std::function<void()> onRequest_;
    std::chrono::milliseconds pause_{0};
    bool neverAnswer_ = false;
    LoopbackServer server_{[this](const std::string& request) { return Answer(request); }};
};

}  // namespace varnel::test
