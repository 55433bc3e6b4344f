/*
 * Provides loopback peers for network tests and two readings of the process's own state from
 * /proc. Both peers take their socket from BoundLoopbackSocket, but only TrickleServer listens on
 * it. Its single thread accepts a client, reads the request head, answers and closes before taking
 * the next. The thread and the destructor share the atomic stopping_, which the accept loop and
 * the pauses between bytes check in short steps so that the join can finish.
 */
#include "tests/faults/fault_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace varnel::faults {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollStep = 50ms;
// A client that never completes its request head is answered after this time anyway.
constexpr auto kRequestPatience = 5s;

// A TCP socket bound to 127.0.0.1 on an ephemeral port; its port is written to `port`.
int BoundLoopbackSocket(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one; getsockname then reads back which.
    // The caller owns the returned descriptor.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool Readable(int fd, std::chrono::milliseconds wait) {
    pollfd entry{fd, POLLIN, 0};
    // Timeout and poll error both count as not readable. A hangup counts as readable, and the
    // following recv reports it.
    return poll(&entry, 1, static_cast<int>(wait.count())) > 0;
}

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, hence the loop. A client that has gone ends it
        // quietly.
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Reads until the end of the request's header block, or gives up.
void ReadRequestHead(int client) {
    std::string request;
    const auto deadline = std::chrono::steady_clock::now() + kRequestPatience;
    // Searches all bytes so far, because the blank line may be split between two reads.
    while (request.find("\r\n\r\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        if (!Readable(client, kPollStep)) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string LoopbackAddress(int port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace

TrickleServer::TrickleServer(std::string head, std::string body, std::size_t trickled,
                             std::chrono::milliseconds gap)
    : head_(std::move(head)), body_(std::move(body)), trickled_(trickled), gap_(gap) {
    // This holds for the whole process and outlasts the server.
    std::signal(SIGPIPE, SIG_IGN);
    listener_ = BoundLoopbackSocket(port_);
    if (listen(listener_, 8) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here.
        close(listener_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // Started last, since Serve uses the listener and the stored answer at once.
    thread_ = std::thread([this] { Serve(); });
}

TrickleServer::~TrickleServer() {
    stopping_ = true;
    // Join before closing, or the thread could poll a closed or reused descriptor.
    thread_.join();
    close(listener_);
}

std::string TrickleServer::Address(const std::string& path) const {
    return LoopbackAddress(port_, path);
}

void TrickleServer::Serve() {
    while (!stopping_) {
        if (!Readable(listener_, kPollStep)) {
            continue;
        }
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            Answer(client);
            close(client);
        }
    }
}

void TrickleServer::Answer(int client) {
    ReadRequestHead(client);
    // The min keeps the subtraction from wrapping. A body of 10 with 4 trickled sends 6 bytes at
    // once; with 50 trickled it sends none at once and all 10 singly.
    const std::size_t atOnce = body_.size() - std::min(trickled_, body_.size());
    SendAll(client, head_ + body_.substr(0, atOnce));
    for (std::size_t i = atOnce; i < body_.size(); ++i) {
        // The pause comes before each single byte, the first included, so 4 bytes at 1 s take
        // about 4 s.
        if (!Sleep(gap_)) {
            return;
        }
        SendAll(client, std::string_view(body_).substr(i, 1));
    }
    shutdown(client, SHUT_WR);
}

// False when the server is stopping.
bool TrickleServer::Sleep(std::chrono::milliseconds time) const {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_) {
            return false;
        }
        // A 10 ms gap is not stretched to a full step, while 120 ms takes three steps and ends
        // near 150 ms.
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(kPollStep, time));
    }
    return !stopping_;
}

RefusingPort::RefusingPort() : socket_(BoundLoopbackSocket(port_)) {}

RefusingPort::~RefusingPort() {
    close(socket_);
}

std::string RefusingPort::Address(const std::string& path) const {
    return LoopbackAddress(port_, path);
}

// The count includes the descriptor that the iteration itself opens, so compare two counts instead
// of reading one as exact.
int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

std::size_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon makes the whole name match. For "VmRSS:  1234 kB" stoull skips the blanks and
        // stops before the unit, giving 1234 * 1024 = 1263616. An absent field gives 0.
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoull(line.substr(field.size() + 1)) * 1024;
        }
    }
    return 0;
}

}  // namespace varnel::faults
