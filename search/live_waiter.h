#pragma once

// The waiting step of a page load's request when the program has windows: the toolkit's live
// wait (ui/live_wait.h) behind the page request's waiter interface, so that the windows paint
// and move while the page comes, the user's input waits for the load to end, and Esc or a close
// request cancels the transfer.

#include <chrono>

#include "net/transfer_waiter.h"
#include "ui/live_wait.h"

namespace varnel {

class LiveWaiter final : public TransferWaiter {
  public:
    explicit LiveWaiter(ui::LiveWait& wait) : wait_(wait) {}

    void Watch(SocketHandle socket, SocketWatch what) override;
    void Forget(SocketHandle socket) override;
    WaitResult Wait(std::chrono::milliseconds longest) override;

  private:
    ui::LiveWait& wait_;
};

}  // namespace varnel
