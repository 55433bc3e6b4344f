/*
 * A small HTTP server on loopback that serves the player page and remembers what the browser sent.
 * One thread accepts connections and gives each its own thread, which reads a single request,
 * records it, answers by its request line and closes. The two record lists are shared with the
 * test's thread under a mutex, and a stop flag, looked at between short timeouts, lets the
 * destructor join every thread.
 */
#include "tests/player/page_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace varnel::test {

namespace {

// On loading, the page posts its own location.hash back. A browser leaves the fragment out of the
// GET request, so this is how the server learns it.
constexpr const char* kPlayerPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>okapi</title></head>"
    "<body><p id=\"state\">playing</p><script>"
    "fetch('/okapi-report', {method: 'POST', body: location.hash});"
    "</script></body></html>";

// The type is inserted as it stands, so a caller can append further header lines to it, as the
// download answer does. Connection: close matches the server's one request per connection.
std::string Response(const std::string& status, const std::string& type, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

// Reads until the header block is complete and then the body its Content-Length announces.
// Returns false when the peer went away or the server is stopping.
bool ReadRequest(int connection, const std::atomic<bool>& stopping, std::string& head,
                 std::string& body) {
    std::string data;
    char chunk[4096];
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    while (true) {
        if (headEnd == std::string::npos) {
            // Searches all the data so far, so a blank line split between two reads is still
            // found.
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                head = data.substr(0, headEnd);
                const auto at = head.find("Content-Length:");
                if (at != std::string::npos) {
                    // 15 is the length of "Content-Length:"; stoul skips the space after it and
                    // stops at the line's end. Without the header the length stays 0 and the
                    // request ends with its head.
                    length = std::stoul(head.substr(at + 15));
                }
            }
        }
        // The 4 bytes are the blank line's "\r\n\r\n": a head of 100 bytes with a length of 20 is
        // complete at 124 bytes.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) {
            body = data.substr(headEnd + 4, length);
            return true;
        }
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        // The receive timeout set in Serve ends recv with one of these errors. That is the moment
        // to look at the stop flag; until it is set, a silent connection is simply waited on
        // again.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !stopping) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace

PageServer::PageServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below, so servers
    // running side by side do not collide.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("page server: cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    // Started last, since the thread uses the listening socket at once.
    acceptor_ = std::thread([this] { Serve(); });
}

// The order matters: the acceptor is joined first because it alone adds to connections_, which is
// then stable to walk. The listener is closed last, when nothing polls it any more.
PageServer::~PageServer() {
    stopping_ = true;
    acceptor_.join();
    for (std::thread& connection : connections_) {
        connection.join();
    }
    close(listener_);
}

std::string PageServer::Address() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> PageServer::Reports() const {
    // Returns a copy made under the lock, as connection threads may be appending meanwhile.
    std::lock_guard lock(mutex_);
    return reports_;
}

std::vector<std::string> PageServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void PageServer::Serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // Waits at most 50 ms, so the loop notices the stop flag even when nobody connects.
        if (poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            continue;
        }
        // Idle connections opened ahead of time by the browser must not hold up the shutdown.
        timeval timeout{0, 200000};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // The descriptor is captured by value, as the local is gone after this turn of the loop.
        // The thread closes it whether or not a full request arrived.
        connections_.emplace_back([this, connection] {
            Answer(connection);
            close(connection);
        });
    }
}

void PageServer::Answer(int connection) {
    std::string head;
    std::string body;
    if (!ReadRequest(connection, stopping_, head, body)) {
        return;
    }
    const std::string requestLine = head.substr(0, head.find("\r\n"));
    // Recorded before the answer is sent, so a client that has its answer can rely on the request
    // being listed. Requests answered with 404 are recorded too.
    Record(requestLine, body);
    std::string answer;
    // The space after the path makes the match exact: /okapi.php with a query string would get the
    // 404.
    if (requestLine.starts_with("GET /okapi.php ")) {
        answer = Response("200 OK", "text/html; charset=utf-8", kPlayerPage);
    } else if (requestLine.starts_with("POST /okapi-report ")) {
        answer = Response("204 No Content", "text/plain", "");
    } else if (requestLine.starts_with("GET /download.bin ")) {
        answer = Response("200 OK",
                          "application/octet-stream\r\nContent-Disposition: attachment; "
                          "filename=\"download.bin\"",
                          std::string(4096, 'x'));
    } else {
        answer = Response("404 Not Found", "text/plain", "not found");
    }
    // MSG_NOSIGNAL turns a write to a connection the browser has closed into an error return;
    // otherwise SIGPIPE would end the test program.
    send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
}

void PageServer::Record(const std::string& requestLine, const std::string& body) {
    std::lock_guard lock(mutex_);
    requests_.push_back(requestLine);
    // A report goes into both lists under one lock: its request line into requests_, its body, the
    // page's fragment, into reports_.
    if (requestLine.starts_with("POST /okapi-report ")) {
        reports_.push_back(body);
    }
}

}  // namespace varnel::test
