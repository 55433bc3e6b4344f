/*
 * Runs PollWaiter on real sockets: one end of a connected pair is watched, a byte from the other
 * end makes it readable, and the result and duration of Wait show whether it slept or woke. Each
 * test builds its own pair and waiter, the pair first, so the descriptors outlive the waiter that
 * watches them.
 */
#include "net/transfer_waiter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace varnel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Owns both descriptors; a copy would close the same two numbers a second time.
class SocketPair {
  public:
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0); }
    ~SocketPair() {
        close(ends_[0]);
        close(ends_[1]);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
    int Near() const { return ends_[0]; }
    // The byte is never read back, so the near end stays readable for the rest of the test.
    void SendFromFar() const { ASSERT_EQ(write(ends_[1], "x", 1), 1); }

  private:
    int ends_[2] = {-1, -1};
};

TEST(PollWaiterTest, SleepsForTheLongestTimeWhenNothingHappens) {
    SocketPair pair;
    PollWaiter waiter;
    waiter.Watch(pair.Near(), SocketWatch::Read);
    const auto started = Clock::now();
    const WaitResult result = waiter.Wait(150ms);
    EXPECT_GE(Clock::now() - started, 150ms);
    EXPECT_TRUE(result.ready.empty());
    EXPECT_FALSE(result.abandon);
}

TEST(PollWaiterTest, WakesForAReadySocketAndSaysHowItIsReady) {
    SocketPair pair;
    PollWaiter waiter;
    waiter.Watch(pair.Near(), SocketWatch::Read);
    pair.SendFromFar();
    const auto started = Clock::now();
    const WaitResult result = waiter.Wait(10s);
    EXPECT_LT(Clock::now() - started, 10s) << "slept its whole time";
    ASSERT_EQ(result.ready.size(), 1u);
    EXPECT_EQ(result.ready[0].socket, pair.Near());
    EXPECT_TRUE(result.ready[0].readable);
    EXPECT_FALSE(result.ready[0].writable) << "watched for reading only";

    // Watching the socket again changes what it is watched for. The unread byte keeps it readable
    // and its empty send buffer makes it writable, so even a wait of 0 ms reports both.
    waiter.Watch(pair.Near(), SocketWatch::ReadWrite);
    const WaitResult both = waiter.Wait(0ms);
    ASSERT_EQ(both.ready.size(), 1u) << "one entry per socket, whatever it is watched for";
    EXPECT_TRUE(both.ready[0].readable);
    EXPECT_TRUE(both.ready[0].writable);
}

TEST(PollWaiterTest, AForgottenSocketWakesNothing) {
    SocketPair pair;
    PollWaiter waiter;
    waiter.Watch(pair.Near(), SocketWatch::Read);
    waiter.Forget(pair.Near());
    pair.SendFromFar();
    EXPECT_TRUE(waiter.Wait(50ms).ready.empty());
}

}  // namespace
}  // namespace varnel::test
