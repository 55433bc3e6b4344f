#include "app/demo_site.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/desktop_files.h"

extern char** environ;

namespace varnel {
namespace {

// The file descriptor the site finds its listening socket on.
constexpr int kSiteSocket = 3;
// Below the program's windows, whose start the site's must not slow.
constexpr int kSiteNiceness = 10;

// A file descriptor, closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The descriptor moved above kSiteSocket, so that the child's dup2 calls to 0, 1 and
// kSiteSocket overwrite none of the descriptors it still needs; -1 stays -1.
int AboveSiteSocket(int fd) {
    if (fd < 0 || fd > kSiteSocket) {
        return fd;
    }
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kSiteSocket + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

// A socket listening on 127.0.0.1:port, or -1 with errno set.
int ListenOnLoopback(std::uint16_t port) {
    const int fd = AboveSiteSocket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// In the child between fork and exec: async-signal-safe calls only. Ends with the program,
// holds the socket at kSiteSocket and no other descriptor of the program's, reads nothing and
// writes its errors only.
[[noreturn]] void RunSite(pid_t program, int listening, int devNull, char* const* argv) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != program) {
        _exit(127);
    }
    // Both lie above kSiteSocket; dup2 clears close-on-exec on the copies.
    if (dup2(listening, kSiteSocket) < 0 || dup2(devNull, STDIN_FILENO) < 0 ||
        dup2(devNull, STDOUT_FILENO) < 0) {
        _exit(127);
    }
    close_range(kSiteSocket + 1, ~0U, 0);
    setpriority(PRIO_PROCESS, 0, kSiteNiceness);
    execve(argv[0], argv, environ);
    _exit(127);
}

}  // namespace

DemoSiteProcess::~DemoSiteProcess() {
    End();
}

DemoSiteProcess::DemoSiteProcess(DemoSiteProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)) {}

DemoSiteProcess& DemoSiteProcess::operator=(DemoSiteProcess&& other) noexcept {
    if (this != &other) {
        End();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

// The site keeps nothing: it is killed, not asked to stop, so that the program's end waits for
// nothing.
void DemoSiteProcess::End() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
}

DemoSiteProcess StartDemoSite(const DemoSiteCommand& command, std::ostream& messages) {
    const Descriptor listening(ListenOnLoopback(command.port));
    if (listening.get() < 0) {
        // Something is there already (another demo site, a site of the user's): it is used.
        if (errno != EADDRINUSE) {
            messages << "varnelbt: the demo site cannot listen on 127.0.0.1:" << command.port
                     << ": " << std::strerror(errno) << "\n";
        }
        return {};
    }
    const Descriptor devNull(AboveSiteSocket(open("/dev/null", O_RDWR | O_CLOEXEC)));
    std::string python = command.python;
    std::string isolated = "-I";
    std::string script = command.script;
    std::string option = "--listen-fd";
    std::string socket = std::to_string(kSiteSocket);
    char* const argv[] = {python.data(), isolated.data(), script.data(),
                          option.data(), socket.data(),   nullptr};
    const pid_t program = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        RunSite(program, listening.get(), devNull.get(), argv);
    }
    if (pid < 0) {
        messages << "varnelbt: the demo site cannot be started: " << std::strerror(errno) << "\n";
        return {};
    }
    // The program's copy of the socket closes here: the site's is the only one, so that a
    // request is refused once the site has ended.
    return DemoSiteProcess(pid);
}

DemoSiteProcess StartDemoSiteFor(const SiteAddresses& addresses, std::ostream& messages) {
    if (addresses.search != kDemoSiteAddress && addresses.player != kDemoSiteAddress) {
        return {};
    }
    const std::string data = ui::InstalledDataFolder();
    const std::string script = data + "/demo-site/demo_site.py";
    std::error_code error;
    if (data.empty() || !std::filesystem::is_regular_file(script, error)) {
        return {};
    }
    return StartDemoSite({.python = VARNEL_PYTHON, .script = script, .port = kDemoSitePort},
                         messages);
}

}  // namespace varnel
