/*
 * Keeps a list of watched sockets and turns it into a fresh poll(2) call for each wait. Watch and
 * Forget edit the list between waits, and Wait reports the sockets that poll marked.
 */
#include "net/transfer_waiter.h"

#include <poll.h>

#include <algorithm>
#include <climits>

namespace varnel {
namespace {

short PollEvents(SocketWatch what) {
    switch (what) {
        case SocketWatch::Read:
            return POLLIN;
        case SocketWatch::Write:
            return POLLOUT;
        case SocketWatch::ReadWrite:
            return POLLIN | POLLOUT;
    }
    return POLLIN;
}

// poll takes an int and sleeps without limit on a negative value, so a time already past becomes
// 0, which only looks.
int PollTimeout(std::chrono::milliseconds longest) {
    return static_cast<int>(
        std::clamp<std::chrono::milliseconds::rep>(longest.count(), 0, INT_MAX));
}

}  // namespace

void PollWaiter::Watch(SocketHandle socket, SocketWatch what) {
    const auto found = std::find_if(watched_.begin(), watched_.end(),
                                    [socket](const Watched& w) { return w.socket == socket; });
    // One entry per socket: a second Watch replaces the events instead of adding to them.
    if (found != watched_.end()) {
        found->what = what;
    } else {
        watched_.push_back({socket, what});
    }
}

void PollWaiter::Forget(SocketHandle socket) {
    std::erase_if(watched_, [socket](const Watched& w) { return w.socket == socket; });
}

WaitResult PollWaiter::Wait(std::chrono::milliseconds longest) {
    std::vector<pollfd> fds;
    fds.reserve(watched_.size());
    for (const Watched& w : watched_) {
        fds.push_back({static_cast<int>(w.socket), PollEvents(w.what), 0});
    }
    WaitResult result;
    // A signal ends the sleep early; the transfer then looks at its clocks and waits again.
    if (poll(fds.data(), fds.size(), PollTimeout(longest)) <= 0) {
        return result;
    }
    for (const pollfd& fd : fds) {
        // poll reports errors and hang-ups even when they were not asked for, so a socket watched
        // only for writing can come back as failed.
        if (fd.revents != 0) {
            result.ready.push_back({fd.fd, (fd.revents & POLLIN) != 0, (fd.revents & POLLOUT) != 0,
                                    (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0});
        }
    }
    return result;
}

}  // namespace varnel
