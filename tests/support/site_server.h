#pragma once

// The search site on loopback: answers every request with one page, at once, once the test lets
// it, or never; remembers the requests.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "tests/support/loopback_server.h"

namespace varnel::test {

class SiteServer {
  public:
    SiteServer() = default;
    ~SiteServer() { ReleaseAnswers(); }
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // "http://127.0.0.1:<port>", no trailing slash: the form of the search site's address.
    std::string Address() const { return server_.Address(""); }

    void Serve(std::string body, std::string contentType = "text/html") {
        const std::lock_guard lock(mutex_);
        body_ = std::move(body);
        contentType_ = std::move(contentType);
    }
    // From now on each request that arrives waits for ReleaseAnswers() before it is answered, so
    // that a test acts while the program waits for its page for as long as the test needs. A
    // request is held for a minute at most, past the program's stall limit.
    void HoldAnswers() {
        const std::lock_guard lock(mutex_);
        holding_ = true;
    }
    // The requests held get their answers, and so does every request from now on.
    void ReleaseAnswers() {
        {
            const std::lock_guard lock(mutex_);
            holding_ = false;
        }
        released_.notify_all();
    }
    // From now on the site accepts each request and never answers it, until the program hangs up.
    void NeverAnswer() {
        const std::lock_guard lock(mutex_);
        neverAnswer_ = true;
    }
    // From now on every request is answered again.
    void AnswerAgain() {
        const std::lock_guard lock(mutex_);
        neverAnswer_ = false;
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
                      std::chrono::milliseconds patience = std::chrono::seconds(20)) const {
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
        std::unique_lock lock(mutex_);
        if (onRequest_) {
            onRequest_();
        }
        released_.wait_for(lock, std::chrono::minutes(1), [this] { return !holding_; });
        if (neverAnswer_) {
            return ServerReply{"", ServerReply::Then::Stall};
        }
        return ServerReply{
            LoopbackServer::Response(200, "OK", "Content-Type: " + contentType_ + "\r\n", body_)};
    }

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::string body_;
    std::string contentType_;
    std::function<void()> onRequest_;
    bool holding_ = false;
    bool neverAnswer_ = false;
    LoopbackServer server_{[this](const std::string& request) { return Answer(request); }};
};

}  // namespace varnel::test
