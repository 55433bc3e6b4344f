#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/site_addresses.h"

namespace varnel {

// The demo site's address, the build's default for every address: the package ships the demo
// site, and a program that talks to this address starts it.
inline constexpr std::string_view kDemoSiteAddress = "http://127.0.0.1:8808";
inline constexpr std::uint16_t kDemoSitePort = 8808;

// How the demo site is started: a Python interpreter and the site's script, both at fixed paths
// of the installation, serving a loopback port.
struct DemoSiteCommand {
    std::string python;
    std::string script;
    std::uint16_t port = kDemoSitePort;
};

// The demo site's process while the program runs: ended (killed and waited for) when this goes,
// and ended by the system as well when the program ends without it (PR_SET_PDEATHSIG).
class DemoSiteProcess {
  public:
    DemoSiteProcess() = default;
    explicit DemoSiteProcess(pid_t pid) : pid_(pid) {}
    ~DemoSiteProcess();
    DemoSiteProcess(DemoSiteProcess&& other) noexcept;
    DemoSiteProcess& operator=(DemoSiteProcess&& other) noexcept;
    DemoSiteProcess(const DemoSiteProcess&) = delete;
    DemoSiteProcess& operator=(const DemoSiteProcess&) = delete;

    // The process started; -1 when none was.
    pid_t pid() const { return pid_; }

  private:
    void End();

    pid_t pid_ = -1;
};

// Starts the demo site on 127.0.0.1:port unless something listens there already. The program
// binds and listens on the port itself and hands the socket to the site (its --listen-fd): the
// windows need not wait for the site, and a request made before the site is ready waits in the
// socket's queue, and is refused as soon as the site could not start. The command is an argument
// vector run without a shell; the site gets no input of the user's. Nothing is started, and a
// message goes to `messages` where it helps, when the port cannot be had or the site not run.
DemoSiteProcess StartDemoSite(const DemoSiteCommand& command, std::ostream& messages);

// The demo site for a program with these addresses: started from the installed data folder
// when the search site or the player service is kDemoSiteAddress and the installation holds the
// site, none otherwise.
DemoSiteProcess StartDemoSiteFor(const SiteAddresses& addresses, std::ostream& messages);

}  // namespace varnel
