#pragma once

// The waiting step of a page request. A transfer tells its waiter which sockets to watch and
// how long it may sleep at most; the waiter sleeps until a watched socket is ready, the time is
// up, or the transfer is to be abandoned, and says which. The default waiter blocks in poll(2);
// a caller with an event loop of its own hands in a waiter that keeps that loop running (socket
// notifiers for Watch, a single-shot timer for the longest sleep, a key or close request for
// abandoning).

#include <chrono>
#include <cstdint>
#include <vector>

namespace varnel {

// A socket as the operating system names it.
using SocketHandle = std::intptr_t;

enum class SocketWatch { Read, Write, ReadWrite };

struct ReadySocket {
    SocketHandle socket = -1;
    bool readable = false;
    bool writable = false;
    bool failed = false;  // an error or hang-up on the socket
};

struct WaitResult {
    // The watched sockets that are ready; empty when the time ran out.
    std::vector<ReadySocket> ready;
    // True: stop the transfer now; it ends as "cancelled".
    bool abandon = false;
};

class TransferWaiter {
  public:
    virtual ~TransferWaiter() = default;

    // Watches `socket` for `what` from now on, replacing what it was watched for before.
    virtual void Watch(SocketHandle socket, SocketWatch what) = 0;
    // Stops watching `socket`; the transfer may close it right after.
    virtual void Forget(SocketHandle socket) = 0;
    // Sleeps until a watched socket is ready, `longest` has passed or the transfer is to be
    // abandoned. A `longest` of zero only looks.
    virtual WaitResult Wait(std::chrono::milliseconds longest) = 0;
};

// The default waiter: poll(2) on the watched sockets, never abandons.
class PollWaiter final : public TransferWaiter {
  public:
    void Watch(SocketHandle socket, SocketWatch what) override;
    void Forget(SocketHandle socket) override;
    WaitResult Wait(std::chrono::milliseconds longest) override;

  private:
    struct Watched {
        SocketHandle socket;
        SocketWatch what;
    };
    std::vector<Watched> watched_;
};

}  // namespace varnel
