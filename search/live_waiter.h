#pragma once

// The waiting steps of a page load when the program has windows, on the toolkit's live wait
// (ui/live_wait.h): behind the page request's waiter interface, so that the windows paint and
// move while the page comes, the user's input waits for the load to end, and Esc or a close
// request cancels the transfer; and as the pause of the work on a large page (its decoding, its
// matching, the list's filling), so that the same holds meanwhile, Esc and a close request ending
// the work.

#include <chrono>

#include "net/transfer_waiter.h"
#include "text/regex_matcher.h"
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

// The windows take their turn; false once Esc, a close request or a new command has abandoned
// the wait. For the matcher, which paces its pauses itself.
RegexPause MatchingPause(ui::LiveWait& wait);
// The same between pieces of other long work (the page's decoding, the list's filling): the
// windows take their turn when kRegexPauseEvery has passed since they last did.
RegexPause PiecePause(ui::LiveWait& wait);

}  // namespace varnel
