#include "search/live_waiter.h"

namespace varnel {

void LiveWaiter::Watch(SocketHandle socket, SocketWatch what) {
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

}  // namespace varnel
