// The demo site as the program starts it: the real site of the source tree on a port of the
// test's, its requests over loopback, and its end with its owner.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>

#include "app/demo_site.h"

namespace varnel {
namespace {

constexpr const char* kScript = VARNEL_SOURCE_DIR "/tools/demo-site/demo_site.py";

// A socket connected to 127.0.0.1:port, or -1.
int Connect(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The whole answer to a GET of the path, read until the site closes; empty when the connection
// was refused or reset.
std::string Get(std::uint16_t port, const std::string& path) {
    const int fd = Connect(port);
    if (fd < 0) {
        return {};
    }
    timeval patience{.tv_sec = 60, .tv_usec = 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[65536];
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return answer;
}

// A loopback port that nothing listens on now (the tests run in a network of their own).
std::uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Waits for the port to refuse connections, as the site's end makes it: polled with a budget of
// steps, each a short sleep, well beyond what a loaded machine needs.
bool Refused(std::uint16_t port) {
    for (int step = 0; step < 3000; ++step) {
        const int fd = Connect(port);
        if (fd < 0) {
            return true;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(DemoSite, AnswersARequestMadeTheMomentItIsStarted) {
    const std::uint16_t port = FreePort();
    std::ostringstream messages;
    const DemoSiteProcess site = StartDemoSite({VARNEL_PYTHON, kScript, port}, messages);
    ASSERT_GT(site.pid(), 0) << messages.str();
    // The port listens before the site's interpreter has started: the request waits for it.
    const std::string answer = Get(port, "/?s=Silver&p=1");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 200);
    EXPECT_NE(answer.find("<h3 class=\"m-title\">"), std::string::npos);
    EXPECT_NE(answer.find("Silver Tide"), std::string::npos);
    EXPECT_EQ(messages.str(), "");
}

TEST(DemoSite, EndsWithItsOwnerAndFreesThePort) {
    const std::uint16_t port = FreePort();
    std::ostringstream messages;
    pid_t pid = -1;
    {
        const DemoSiteProcess site = StartDemoSite({VARNEL_PYTHON, kScript, port}, messages);
        pid = site.pid();
        ASSERT_GT(pid, 0) << messages.str();
        ASSERT_FALSE(Get(port, "/").empty());
    }
    // Killed and waited for: no process is left, not even one to reap.
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_LT(Connect(port), 0);
}

// The program killed without its exit routine: the system ends its site (PR_SET_PDEATHSIG).
TEST(DemoSite, EndsWhenItsProgramIsKilled) {
    const std::uint16_t port = FreePort();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        std::ostringstream messages;
        const DemoSiteProcess site = StartDemoSite({VARNEL_PYTHON, kScript, port}, messages);
        const char started = site.pid() > 0 ? '1' : '0';
        write(ready[1], &started, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char started = '0';
    ASSERT_EQ(read(ready[0], &started, 1), 1);
    close(ready[0]);
    ASSERT_EQ(started, '1');
    ASSERT_FALSE(Get(port, "/").empty());
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    EXPECT_TRUE(Refused(port)) << "the demo site outlived its program";
}

TEST(DemoSite, IsNotStartedWhereSomethingListensAlready) {
    const std::uint16_t port = FreePort();
    std::ostringstream messages;
    const DemoSiteProcess first = StartDemoSite({VARNEL_PYTHON, kScript, port}, messages);
    ASSERT_GT(first.pid(), 0);
    const DemoSiteProcess second = StartDemoSite({VARNEL_PYTHON, kScript, port}, messages);
    EXPECT_EQ(second.pid(), -1);
    EXPECT_EQ(messages.str(), "") << "a port in use is no fault: what listens there is used";
    EXPECT_FALSE(Get(port, "/").empty());
}

// A site that cannot run: the request is refused at once rather than left waiting, and the
// program goes on.
TEST(DemoSite, ThatCannotRunLeavesThePortRefusing) {
    for (const auto& [python, script] :
         {std::pair{std::string("/nonexistent/python3"), std::string(kScript)},
          std::pair{std::string(VARNEL_PYTHON), std::string("/nonexistent/demo_site.py")}}) {
        const std::uint16_t port = FreePort();
        std::ostringstream messages;
        const DemoSiteProcess site = StartDemoSite({python, script, port}, messages);
        EXPECT_TRUE(Refused(port)) << python << " " << script;
        EXPECT_EQ(Get(port, "/"), "");
    }
}

TEST(DemoSite, IsStartedOnlyForTheDemoAddress) {
    std::ostringstream messages;
    // The test program is no installation: it holds no demo site, so none starts for any address.
    const DemoSiteProcess none = StartDemoSiteFor(
        {std::string(kDemoSiteAddress), std::string(kDemoSiteAddress), ""}, messages);
    EXPECT_EQ(none.pid(), -1);
    const DemoSiteProcess other =
        StartDemoSiteFor({"http://a.example", "http://b.example", ""}, messages);
    EXPECT_EQ(other.pid(), -1);
    EXPECT_EQ(messages.str(), "");
}

}  // namespace
}  // namespace varnel
