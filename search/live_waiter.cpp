/*
 * Adapts ui::LiveWait to socket waits and to the pauses of regex work. Both pause callbacks return
 * false once the wait is abandoned, and hold it by reference, so it must outlive them.
 */
#include "search/live_waiter.h"

#include <chrono>

namespace varnel {

void LiveWaiter::Watch(SocketHandle socket, SocketWatch what) {
    // Read gives (true, false), Write gives (false, true), and any other value watches both
    // directions.
    wait_.WatchSocket(socket, what != SocketWatch::Write, what != SocketWatch::Read);
}

void LiveWaiter::Forget(SocketHandle socket) {
    wait_.ForgetSocket(socket);
}

WaitResult LiveWaiter::Wait(std::chrono::milliseconds longest) {
    WaitResult result;
    for (const ui::SocketReadiness& ready : wait_.Sleep(longest)) {
        result.ready.push_back({ready.socket, ready.readable, ready.writable, false});
    }
    result.abandon = wait_.Abandoned();
    return result;
}

RegexPause MatchingPause(ui::LiveWait& wait) {
    return [&wait] {
        wait.TakeTurn();
        return !wait.Abandoned();
    };
}

RegexPause PiecePause(ui::LiveWait& wait) {
    using Clock = std::chrono::steady_clock;
    return [&wait, last = Clock::now()]() mutable {
        // Turns are rationed by time, but abandonment is checked on every call.
        if (Clock::now() - last >= kRegexPauseEvery) {
            wait.TakeTurn();
            last = Clock::now();
        }
        return !wait.Abandoned();
    };
}

}  // namespace varnel
