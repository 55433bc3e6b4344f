// The waiting step handed in with a page request: the transfer tells the waiter what to watch,
// sleeps only through it, leaves nothing watched behind, and ends at once when the waiter
// abandons it.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>

#include "net/page_request.h"
#include "net/transfer_waiter.h"
#include "tests/net/request_test_support.h"
#include "tests/support/loopback_server.h"

namespace varnel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Waits through the default waiter and keeps count of what the transfer asked of it; abandons
// the transfer on its `abandonOnWait`-th wait when that is set.
class RecordingWaiter final : public TransferWaiter {
  public:
    explicit RecordingWaiter(int abandonOnWait = 0) : abandonOnWait_(abandonOnWait) {}

    void Watch(SocketHandle socket, SocketWatch what) override {
        watched_[socket] = what;
        ++watchCalls_;
        inner_.Watch(socket, what);
    }
    void Forget(SocketHandle socket) override {
        watched_.erase(socket);
        inner_.Forget(socket);
    }
    WaitResult Wait(std::chrono::milliseconds longest) override {
        ++waits_;
        longestAsked_ = std::max(longestAsked_, longest);
        if (waits_ == abandonOnWait_) {
            abandonedAt_ = Clock::now();
            return WaitResult{{}, true};
        }
        return inner_.Wait(longest);
    }

    const std::map<SocketHandle, SocketWatch>& Watched() const { return watched_; }
    int Waits() const { return waits_; }
    int WatchCalls() const { return watchCalls_; }
    std::chrono::milliseconds LongestAsked() const { return longestAsked_; }
    Clock::time_point AbandonedAt() const { return abandonedAt_; }

  private:
    PollWaiter inner_;
    int abandonOnWait_;
    std::map<SocketHandle, SocketWatch> watched_;
    int waits_ = 0;
    int watchCalls_ = 0;
    std::chrono::milliseconds longestAsked_{0};
    Clock::time_point abandonedAt_;
};

TEST(RequestWaiterTest, AHandedInWaiterCarriesTheWholeTransfer) {
    const std::string body = "patience, one byte at a time";
    ServerReply slow = Ok(body);
    slow.trickle = 50ms;
    LoopbackServer server({slow});
    RecordingWaiter waiter;
    PageRequest request = Request(server.Address("/w"));
    request.waiter = &waiter;
    EXPECT_EQ(Text(request.Perform()), body);
    // Bytes that arrive while the transfer is busy are read together, so a loaded machine may
    // wait fewer times than there are bytes; a transfer that waited anywhere else would hardly
    // wait here at all.
    EXPECT_GE(waiter.Waits(), 8) << "one wait at least for a few trickled bytes";
    EXPECT_GE(waiter.WatchCalls(), 1);
    EXPECT_TRUE(waiter.Watched().empty()) << "every socket watched is forgotten at the end";
    EXPECT_LE(waiter.LongestAsked(), request.transport.overallLimit);
}

TEST(RequestWaiterTest, WaitsSleepNoLongerThanTheStallLimitAllows) {
    LoopbackServer server({ServerReply{"", ServerReply::Then::Stall}});
    RecordingWaiter waiter;
    PageRequest request = Request(server.Address("/w"));
    request.transport.stallLimit = 400ms;
    request.transport.overallLimit = 60s;
    request.waiter = &waiter;
    const auto started = Clock::now();
    EXPECT_TRUE(request.Perform().empty());
    EXPECT_LT(Clock::now() - started, 10s) << "ended by the overall limit";
    EXPECT_EQ(request.failure, RequestFailure::NoAnswerInTime);
    EXPECT_LE(waiter.LongestAsked(), 400ms);
    EXPECT_LT(waiter.Waits(), 40) << "the transfer sleeps; it does not spin";
    EXPECT_TRUE(waiter.Watched().empty());
}

struct AbandonCase {
    const char* name;
    ServerReply reply;
    bool secure;
    int abandonOnWait;
    // The server is in the middle of its answer and sees the client close the connection.
    bool closeSeen;
};

class CancelTest : public testing::TestWithParam<AbandonCase> {
  protected:
    static const TestAuthority& Authority() {
        static const TestAuthority authority;
        return authority;
    }
};

TEST_P(CancelTest, AnAbandonedTransferEndsAtOnce) {
    const AbandonCase& c = GetParam();
    LoopbackServer server({c.reply},
                          c.secure ? std::optional(Authority().Issue("127.0.0.1")) : std::nullopt);
    RecordingWaiter waiter(c.abandonOnWait);
    PageRequest request(server.Address("/cancel"));  // the program's own limits: 30 s, 120 s
    request.transport.trustedCertificates = Authority().CertificatePem();
    request.cookies = "k=v";
    request.waiter = &waiter;
    const ByteBuffer body = request.Perform();
    const auto ended = Clock::now();
    ASSERT_EQ(waiter.Waits(), c.abandonOnWait) << "no wait after the one that abandoned";
    // Under the program's limits a transfer that went on after the abandoning wait would block
    // for 30 s; ending takes a few milliseconds even under the sanitizers.
    EXPECT_LT(ended - waiter.AbandonedAt(), 3s);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(request.failure, RequestFailure::Cancelled);
    EXPECT_EQ(request.rawHeaders, "");
    EXPECT_EQ(request.cookies, "k=v");
    EXPECT_TRUE(waiter.Watched().empty());
    if (c.closeSeen) {
        EXPECT_TRUE(server.AwaitHangUps(1)) << "the server sees the connection closed";
    }
}

// Abandons every wait from the moment the first transfer has let go of all its sockets, as Esc
// pressed while a "301 Moved" answer is being read does; counts the sockets watched after that.
class AbandonAfterFirstTransfer final : public TransferWaiter {
  public:
    void Watch(SocketHandle socket, SocketWatch what) override {
        watchedAfterAbandon_ += abandoning_ ? 1 : 0;
        watching_.insert(socket);
        inner_.Watch(socket, what);
    }
    void Forget(SocketHandle socket) override {
        watching_.erase(socket);
        abandoning_ = abandoning_ || watching_.empty();
        inner_.Forget(socket);
    }
    WaitResult Wait(std::chrono::milliseconds longest) override {
        return abandoning_ ? WaitResult{{}, true} : inner_.Wait(longest);
    }
    int WatchedAfterAbandon() const { return watchedAfterAbandon_; }

  private:
    PollWaiter inner_;
    std::set<SocketHandle> watching_;
    bool abandoning_ = false;
    int watchedAfterAbandon_ = 0;
};

TEST(RequestWaiterTest, NoRepetitionOfA301StartsAfterTheWaiterAbandoned) {
    LoopbackServer moved({LoopbackServer::Reply(200, "OK", "", "moved here")});
    LoopbackServer first({LoopbackServer::Reply(301, "Moved Permanently",
                                                "Location: " + moved.Address("") + "\r\n", "")});
    AbandonAfterFirstTransfer waiter;
    PageRequest request = Request(first.Address("/old"));
    request.noRedirect = true;
    request.waiter = &waiter;
    EXPECT_TRUE(request.Perform().empty());
    EXPECT_EQ(request.failure, RequestFailure::Cancelled);
    EXPECT_EQ(waiter.WatchedAfterAbandon(), 0) << "no connection is opened for the repetition";
    EXPECT_EQ(moved.RequestCount(), 0u);
}

ServerReply Trickled(std::string body) {
    ServerReply reply = Ok(body, "Set-Cookie: late=1\r\n");
    reply.trickle = 100ms;
    return reply;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CancelTest,
    testing::Values(AbandonCase{"BeforeAnyWait", Ok("x"), false, 1, false},
                    AbandonCase{
                        "WaitingForTheAnswer", {"", ServerReply::Then::Stall}, false, 3, true},
                    AbandonCase{"InTheHandshake", {"", ServerReply::Then::Stall}, true, 2, false},
                    AbandonCase{"InTheBody", Trickled(std::string(60, 'b')), false, 12, true},
                    AbandonCase{"InTheSecureBody", Trickled(std::string(60, 'b')), true, 12, true}),
    [](const testing::TestParamInfo<AbandonCase>& param) { return param.param.name; });

}  // namespace
}  // namespace varnel::test
